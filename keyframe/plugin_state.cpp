/*
 * Turns the plug-in's shared records and trigger states into bytes and back. Saving writes a
 * version byte, a four-byte layout signature, then tick, fight, aim, gates and triggers; decoding
 * reads the same sequence into a PluginState, which restoreSharedState copies onto the shared
 * records. eachField walks a record for three visitors: Signature hashes the field kinds, Encoder
 * writes the values and Decoder reads them, so all three meet the fields in one order. The order
 * of the records themselves is spelled out in savePluginState, decodePluginState and
 * layoutSignature, and has to agree in all three.
 */
#include "keyframe/plugin_state.h"

#include <bit>
#include <cstring>
#include <type_traits>

namespace {

// The state's own version, before its fields.
constexpr uint8_t kStateVersion = 1;

// How many fields each record has. A field added to a record, and not counted here, fails to
// build at the structured binding below; once counted it travels in every keyframe.
template <typename Record> constexpr size_t kFieldCount = 0;
template <> constexpr size_t kFieldCount<TickSnapshot> = 12;
template <> constexpr size_t kFieldCount<FightState> = 8;
template <> constexpr size_t kFieldCount<AimState> = 2;
template <> constexpr size_t kFieldCount<CooldownGate> = 2;
template <> constexpr size_t kFieldCount<CooldownGates> = 4;
template <> constexpr size_t kFieldCount<DwellLatch> = 2;
template <> constexpr size_t kFieldCount<TriggerStates> = 12;
template <> constexpr size_t kFieldCount<PostFightState> = 3;
template <> constexpr size_t kFieldCount<GangEngagementState> = 5;
template <> constexpr size_t kFieldCount<UnderFireState> = 5;
template <> constexpr size_t kFieldCount<LawNearMissState> = 5;
template <> constexpr size_t kFieldCount<CloseQuartersState> = 5;
template <> constexpr size_t kFieldCount<PsychingState> = 3;
// A nested record counts once here and is opened through its own entry: AngeredState has two
// flags, two int32 fields and a DwellLatch, which makes 5.
template <> constexpr size_t kFieldCount<AngeredState> = 5;
template <> constexpr size_t kFieldCount<PinnedState> = 4;
template <> constexpr size_t kFieldCount<PurchaseState> = 8;
template <> constexpr size_t kFieldCount<LootingState> = 4;
template <> constexpr size_t kFieldCount<UnseenFireState> = 2;
template <> constexpr size_t kFieldCount<MissedShotState> = 3;

// Hands each field of `record` to `visit`, in the record's order.
template <typename Record, typename Visit>
void eachField(Record& record, Visit&& visit) {
    // Encoder and Signature pass const records, Decoder a plain one; the counts are declared for
    // the plain type, so const comes off first.
    constexpr size_t count = kFieldCount<std::remove_const_t<Record>>;
    static_assert(count > 0, "a record in the plug-in's state without its count of fields");
    if constexpr (count == 2) {
        auto& [a, b] = record;
        visit(a), visit(b);
    } else if constexpr (count == 3) {
        auto& [a, b, c] = record;
        visit(a), visit(b), visit(c);
    } else if constexpr (count == 4) {
        auto& [a, b, c, d] = record;
        visit(a), visit(b), visit(c), visit(d);
    } else if constexpr (count == 5) {
        auto& [a, b, c, d, e] = record;
        visit(a), visit(b), visit(c), visit(d), visit(e);
    } else if constexpr (count == 8) {
        auto& [a, b, c, d, e, f, g, h] = record;
        visit(a), visit(b), visit(c), visit(d), visit(e), visit(f), visit(g), visit(h);
    } else if constexpr (count == 12) {
        auto& [a, b, c, d, e, f, g, h, i, j, k, l] = record;
        visit(a), visit(b), visit(c), visit(d), visit(e), visit(f), visit(g), visit(h), visit(i), visit(j), visit(k),
            visit(l);
    } else {
        // The count depends on Record, so this fires only for a record whose count has no branch
        // above; adding a field may therefore call for a new branch as well as a new count.
        static_assert(count == 0, "eachField has no case for this many fields");
    }
}

// A field's kind, for the layout's signature: a state from a build whose records differ in
// any field's kind or place is refused, not misread.
enum class Kind : uint8_t { flag = 1, int32 = 2, uint32 = 3, float64 = 4, text = 5, array = 6, record = 7, end = 8 };

// A 32-bit FNV-1a hash over the kinds of the fields; their values and names play no part. Two
// neighbouring fields of the same kind that change places leave it as it was, so only a new
// kStateVersion can tell such builds apart.
class Signature {
public:
    template <typename Field>
    void operator()(const Field& field) {
        if constexpr (std::is_array_v<Field>) {
            mix(Kind::array);
            // Elements of an array share one type, so its length and its first element describe
            // the whole of it.
            mix(static_cast<uint32_t>(std::extent_v<Field>));
            (*this)(field[0]);
        } else if constexpr (std::is_same_v<Field, bool>) mix(Kind::flag);
        else if constexpr (std::is_same_v<Field, int32_t>) mix(Kind::int32);
        else if constexpr (std::is_same_v<Field, uint32_t>) mix(Kind::uint32);
        else if constexpr (std::is_same_v<Field, double>) mix(Kind::float64);
        else if constexpr (std::is_same_v<Field, const char*>) mix(Kind::text);
        else {
            // The record and end marks bracket the nested fields; without them, moving a field
            // across the edge of a nested record would give the same hash.
            mix(Kind::record);
            eachField(field, *this);
            mix(Kind::end);
        }
    }
    uint32_t value() const { return hash_; }

private:
    void mix(Kind kind) { mix(static_cast<uint32_t>(kind)); }
    void mix(uint32_t word) {
        // Takes the word's four bytes from the lowest up by shifting, so the result does not hang
        // on the machine's byte order.
        for (int shift = 0; shift < 32; shift += 8) hash_ = (hash_ ^ ((word >> shift) & 0xFF)) * 16777619u;
    }
    uint32_t hash_ = 2166136261u;
};

uint32_t layoutSignature() {
    // Worked out once, on the first call. Default-made records are enough, as only their types are
    // hashed.
    static const uint32_t signature = [] {
        Signature signature;
        signature(TickSnapshot{});
        signature(FightState{});
        signature(AimState{});
        signature(CooldownGates{});
        signature(TriggerStates{});
        return signature.value();
    }();
    return signature;
}

class Encoder {
public:
    explicit Encoder(std::vector<uint8_t>& out) : out_(out) {}

    template <typename Field>
    void operator()(const Field& field) {
        if constexpr (std::is_array_v<Field>) {
            for (const auto& element : field) (*this)(element);
        } else if constexpr (std::is_same_v<Field, bool>) out_.push_back(field ? 1 : 0);
        else if constexpr (std::is_same_v<Field, int32_t> || std::is_same_v<Field, uint32_t>) {
            // Signed values pass through uint32_t, so -1 is written as four 0xFF bytes and the
            // decoder's cast turns them back into -1.
            fixed(static_cast<uint32_t>(field), 4);
        } else if constexpr (std::is_same_v<Field, double>) fixed(std::bit_cast<uint64_t>(field), 8);
        else if constexpr (std::is_same_v<Field, const char*>) {
            // A null text is written as length 0, just like an empty one, and comes back as an
            // empty text, not as null. The length takes one byte, and the decoder accepts at most
            // kLongestVoice.
            const size_t length = field ? std::strlen(field) : 0;
            out_.push_back(static_cast<uint8_t>(length));
            out_.insert(out_.end(), field, field + length);
        } else eachField(field, *this);
    }

    // Writes the low byte first: 0x01020304 in 4 bytes becomes 04 03 02 01.
    void fixed(uint64_t value, size_t bytes) {
        for (size_t i = 0; i < bytes; ++i) out_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }

private:
    std::vector<uint8_t>& out_;
};

// Reads what Encoder wrote, keeping only the first problem. After a problem each further read
// yields 0 and moves nothing, so the visitor can run through the remaining fields without a check
// after each one.
class Decoder {
public:
    Decoder(std::span<const uint8_t> bytes, char (&voice)[kLongestVoice + 1]) : bytes_(bytes), voice_(voice) {}

    template <typename Field>
    void operator()(Field& field) {
        if constexpr (std::is_array_v<Field>) {
            for (auto& element : field) (*this)(element);
        } else if constexpr (std::is_same_v<Field, bool>) {
            const uint64_t value = fixed(1);
            if (value > 1) fail("a flag that is neither 0 nor 1");
            field = value == 1;
        } else if constexpr (std::is_same_v<Field, int32_t> || std::is_same_v<Field, uint32_t>) {
            field = static_cast<Field>(static_cast<uint32_t>(fixed(4)));
        } else if constexpr (std::is_same_v<Field, double>) field = std::bit_cast<double>(fixed(8));
        else if constexpr (std::is_same_v<Field, const char*>) {
            const size_t length = fixed(1);
            // 63 characters and the terminator exactly fill the 64 bytes of voice_, so the length
            // is tested before anything is copied. There is one such buffer, so a second text
            // field in the state would overwrite the first.
            if (length > kLongestVoice) return fail("a text longer than its room");
            if (!has(length)) return fail("the state ends before its last field");
            std::memcpy(voice_, bytes_.data() + at_, length);
            voice_[length] = '\0';
            at_ += length;
            field = nullptr;  // pointed at the kept text once the state is restored
        } else eachField(field, *this);
    }

    uint64_t fixed(size_t bytes) {
        if (!has(bytes)) {
            fail("the state ends before its last field");
            return 0;
        }
        uint64_t value = 0;
        for (size_t i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(bytes_[at_ + i]) << (8 * i);
        at_ += bytes;
        return value;
    }

    bool atEnd() const { return at_ == bytes_.size(); }
    const char* problem() const { return problem_; }
    void fail(const char* problem) {
        if (!problem_) problem_ = problem;
    }

private:
    // at_ moves only after this test has passed, so it stays within the size and the subtraction
    // cannot wrap.
    bool has(size_t count) const { return !problem_ && bytes_.size() - at_ >= count; }

    std::span<const uint8_t> bytes_;
    char (&voice_)[kLongestVoice + 1];
    size_t at_ = 0;
    const char* problem_ = nullptr;
};

}  // namespace

std::vector<uint8_t> savePluginState(const TriggerStates& triggers) {
    std::vector<uint8_t> bytes;
    Encoder encoder(bytes);
    bytes.push_back(kStateVersion);
    encoder.fixed(layoutSignature(), 4);
    encoder(tick);
    encoder(fight);
    encoder(aim);
    encoder(gates);
    encoder(triggers);
    return bytes;
}

// Decodes into a local state and copies it out only at the end, so a refused input leaves the
// caller's `state` untouched.
bool decodePluginState(std::span<const uint8_t> bytes, PluginState& state, std::string& error) {
    PluginState decoded;
    Decoder decoder(bytes, decoded.voice);
    const uint64_t version = decoder.fixed(1);
    const uint64_t signature = decoder.fixed(4);
    // The version and signature take five bytes; with fewer, the zeros returned by the failed
    // reads must not be compared as if they had been written.
    if (decoder.problem()) {
        error = "the state is too short to name its layout";
        return false;
    }
    if (version != kStateVersion || signature != layoutSignature()) {
        error = "the state was written by a build whose records differ from this one's";
        return false;
    }
    decoder(decoded.tick);
    decoder(decoded.fight);
    decoder(decoded.aim);
    decoder(decoded.gates);
    decoder(decoded.triggers);
    if (!decoder.problem() && !decoder.atEnd()) decoder.fail("bytes follow the state's last field");
    // The line triggers use pedCount as the bound when they index tick.peds, so a value outside
    // 0..kPedCapacity must not get through.
    if (!decoder.problem() && (decoded.tick.pedCount < 0 || decoded.tick.pedCount > kPedCapacity)) {
        decoder.fail("a ped count outside the ped list");
    }
    if (decoder.problem()) {
        error = decoder.problem();
        return false;
    }
    state = decoded;
    return true;
}

void restoreSharedState(const PluginState& state) {
    // The decoder leaves voiceName null, so the pointer is set after the copy; the other way
    // round, the copy would wipe it. The trigger states are not shared and are left to the caller.
    tick = state.tick;
    tick.voiceName = state.voice;
    fight = state.fight;
    aim = state.aim;
    gates = state.gates;
}
