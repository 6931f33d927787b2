#include "core/shared_state.h"

TickSnapshot tick;

int32_t tickNow = 0;
bool playerUnarmed = false;

bool inCombat = false;
int32_t fightSeconds = 0;
bool fightEngaged = false;
bool tauntReady = false;
bool groupFoeFlag = false;
bool enemyFar = false;
double lastPedDistance = 0.0;
Entity aimTarget = 0;
double aimTargetDistance = 0.0;
int32_t coverTicks = 0;

CooldownGate fightSecondGate;
CooldownGate tauntCooldown;
CooldownGate wagonCooldown;
CooldownGate blizzardCooldown;
