/*
 * Turns a question's text, or failing that a byte of the input, into a hash the plug-in may test
 * for. The table is built on first use and kept in a static, so the spans given out stay valid.
 */
#include "fuzz/known_answers.h"

#include <vector>

#include "core/shared_state.h"
#include "emulator/joaat.h"
#include "fight/fight_tracker.h"
#include "lines/post_fight.h"

namespace fuzz {

namespace {

std::vector<uint32_t> gatherComparedHashes() {
    std::vector<uint32_t> hashes = {kCompanionGroup, kGroupFoeGroup, kNoWonFightGroup,
                                    kModelArthur,    kModelJohn,     kUnarmedWeapon};
    for (const Faction& faction : kFactions) hashes.push_back(sim::joaat(faction.groupKey));
    return hashes;
}

}  // namespace

std::span<const uint32_t> comparedHashes() {
    static const std::vector<uint32_t> hashes = gatherComparedHashes();
    return hashes;
}

uint32_t knownAnswer(std::string_view text, uint8_t pick) {
    if (!text.empty()) return sim::joaat(text);
    const std::span<const uint32_t> hashes = comparedHashes();
    // Six fixed hashes come first, so the list is never empty; a pick of 5, or of 5 plus the
    // list's size, gives kUnarmedWeapon.
    return hashes[pick % hashes.size()];
}

}  // namespace fuzz
