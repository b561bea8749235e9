#include "ui/logic/typemap.h"

#include <algorithm>
#include <set>

namespace zelvane::ui::typemap {
namespace {

struct Lists {
    KnobList DLY = {"TIME",      "FEEDBACK",  "HIGH CUT",       "EFFECT LEVEL",    "MOD RATE",
                    "MOD DEPTH", "DUCK SENS", "DUCK PRE DEPTH", "DUCK POST DEPTH", "DIRECT LEVEL"};
    KnobList DD20 = {"TIME",      "FEEDBACK",  "TONE",           "EFFECT LEVEL",    "MOD RATE",
                     "MOD DEPTH", "DUCK SENS", "DUCK PRE DEPTH", "DUCK POST DEPTH", "DIRECT LEVEL"};
    KnobList REV = {"TIME",      "TONE",      "DENSITY",        "EFFECT LEVEL",    "PRE-DELAY",
                    "LOW CUT",   "HIGH CUT",  "LOW DAMP",       "HIGH DAMP",       "MOD RATE",
                    "MOD DEPTH", "DUCK SENS", "DUCK PRE DEPTH", "DUCK POST DEPTH", "DIRECT LEVEL"};
    KnobList CHO = {"RATE",     "DEPTH",   "PRE-DELAY", "EFFECT LEVEL",
                    "WAVEFORM", "LOW CUT", "HIGH CUT",  "DIRECT LEVEL"};
    KnobList COMP = {"SUSTAIN", "ATTACK", "LEVEL", "TONE", "RATIO", "DIRECT MIX"};
    KnobList FX_CHORUS_BASIC = {"RATE",     "DEPTH",   "EFFECT LEVEL", "PRE-DELAY",
                                "WAVEFORM", "LOW CUT", "HIGH CUT",     "DIRECT LEVEL"};
    KnobList FX_CE1 = {"RATE",        "DEPTH",        "EFFECT LEVEL", "PREAMP SW",
                       "PREAMP GAIN", "PREAMP LEVEL", "OUTPUT MODE",  "DIRECT LEVEL"};

    static KnobList plus(const KnobList& base, std::initializer_list<const char*> more) {
        KnobList out = base;
        out.insert(out.end(), more.begin(), more.end());
        return out;
    }

    // Master delay.
    KnobList SDE = plus(DLY, {"@MD2:FILTER", "@MD2:TIMEx2", "@MD2:DELAY PHASE", "@MD2:FBK PHASE"});
    KnobList MD_PAN = plus(DLY, {"TAP TIME"});
    KnobList MD_TAPE = plus(DLY, {"HEAD"});
    KnobList MD_REVERSE = plus(DLY, {"AUTO TRIGGER"});
    KnobList MD_SHIMMER = plus(DLY, {"PITCH", "PITCH BAL", "PITCH FEEDBACK"});
    KnobList MD_DUAL = {"D1 TIME",         "D1 FEEDBACK",    "D1 HIGH CUT", "D1 EFFECT LEVEL",
                        "MOD RATE",        "MOD DEPTH",      "DUCK SENS",   "DUCK PRE DEPTH",
                        "DUCK POST DEPTH", "DIRECT LEVEL",   "D2 TIME",     "D2 FEEDBACK",
                        "D2 HIGH CUT",     "D2 EFFECT LEVEL"};
    KnobList MD_WARP = {"TIME", "TRIGGER", "LEVEL"};
    KnobList MD_TWIST = {"TRIGGER", "RISE TIME", "FALL TIME", "LEVEL"};
    KnobList MD_GLITCH = {"TIME", "TRIGGER", "DUTY", "HIGH CUT", "EFFECT LEVEL", "DIRECT LEVEL"};
    KnobList MD_SPACE = {"TIME",         "FEEDBACK",       "HIGH CUT",
                         "EFFECT LEVEL", "MOD RATE",       "MOD DEPTH",
                         "DUCK SENS",    "DUCK PRE DEPTH", "DUCK POST DEPTH",
                         "HEAD",         "WOW & FLUTTER",  "DIRECT LEVEL"};
    KnobList MD_TAPE_PX = {"TIME",          "FEEDBACK",       "HIGH CUT",
                           "EFFECT LEVEL",  "MOD RATE",       "MOD DEPTH",
                           "DUCK SENS",     "DUCK PRE DEPTH", "DUCK POST DEPTH",
                           "WOW & FLUTTER", "DIRECT LEVEL"};
    KnobList MD_DRUM = {
        "TIME",      "FEEDBACK",      "HIGH CUT",       "EFFECT LEVEL",    "MOD RATE",
        "MOD DEPTH", "DUCK SENS",     "DUCK PRE DEPTH", "DUCK POST DEPTH", "DRUM ECHO:HEAD",
        "SELECTOR",  "WOW & FLUTTER", "DIRECT LEVEL"};

    // Reverb.
    KnobList REV_SHIMMER = plus(REV, {"PITCH 1", "PITCH 2", "LEVEL 1", "LEVEL 2"});
    KnobList REV_DUAL = {"TIME 1",         "TONE 1",         "EFFECT LEVEL 1", "DENSITY 1",
                         "PRE-DELAY 1",    "LOW CUT 1",      "HIGH CUT 1",     "LOW DAMP",
                         "HIGH DAMP",      "DIRECT LEVEL",   "TIME 2",         "TONE 2",
                         "EFFECT LEVEL 2", "DENSITY 2",      "PRE-DELAY 2",    "LOW CUT 2",
                         "HIGH CUT 2",     "MOD RATE",       "MOD DEPTH",      "DUCK SENS",
                         "DUCK PRE DEPTH", "DUCK POST DEPTH"};
    KnobList REV_TERA = {"SPREAD TIME", "FEEDBACK",     "EFFECT LEVEL",
                         "TONE",        "DIRECT LEVEL", "TRIGGER"};

    // Chorus and compressor.
    KnobList CHO_DUAL = {"RATE 1",         "DEPTH 1",    "PRE-DELAY 1", "EFFECT LEVEL 1",
                         "WAVEFORM 1",     "LOW CUT 1",  "HIGH CUT 1",  "DIRECT LEVEL",
                         "OUTPUT MODE",    "RATE 2",     "DEPTH 2",     "PRE-DELAY 2",
                         "EFFECT LEVEL 2", "WAVEFORM 2", "LOW CUT 2",   "HIGH CUT 2"};
    KnobList XBASS = {"THRESHOLD", "ATTACK", "LEVEL", "TONE", "RATIO", "DIRECT MIX"};

    // FX overrides.
    KnobList FX_CHO_DUAL = {"RATE 1",      "DEPTH 1",    "EFFECT LEVEL 1", "PRE-DELAY 1",
                            "WAVEFORM 1",  "LOW CUT 1",  "HIGH CUT 1",     "DIRECT LEVEL",
                            "OUTPUT MODE", "RATE 2",     "DEPTH 2",        "EFFECT LEVEL 2",
                            "PRE-DELAY 2", "WAVEFORM 2", "LOW CUT 2",      "HIGH CUT 2"};
    KnobList FX_CHO_PRIME = {"RATE",     "DEPTH",       "EFFECT LEVEL", "PRE-DELAY",
                             "WAVEFORM", "LOW CUT",     "HIGH CUT",     "SWEETNESS",
                             "BELL",     "OUTPUT MODE", "DIRECT LEVEL"};
    KnobList FX_OCT_MONO = {"-2OCT", "-1OCT", "DIRECT LEVEL"};
    KnobList FX_OCT_POLY = {"RANGE", "OCTAVE LEVEL", "DIRECT LEVEL"};
    KnobList FX_FB_NORMAL = {"TRIGGER", "DEPTH"};
    KnobList FX_FB_OSC = {"TRIGGER",      "RISE TIME", "OCT RISE TIME", "FEEDBACK",
                          "OCT FEEDBACK", "VIB RATE",  "VIB DEPTH"};
    KnobList FX_PH_SCRIPT = {"RATE", "DEPTH", "EFFECT LEVEL", "DIRECT MIX"};
    KnobList FX_HARMONIST = {"HR1:HARMONY",  "HR1:LEVEL",   "HR1:PRE-DELAY", "HR1:FEEDBACK", "@KEY",
                             "DIRECT LEVEL", "HR2:HARMONY", "HR2:LEVEL",     "HR2:PRE-DELAY"};
    KnobList FX_PITCH = {"PS1:PITCH", "PS1:MODE",     "PS1:FINE",      "PS1:PRE-DELAY",
                         "PS1:LEVEL", "PS1:FEEDBACK", "DIRECT LEVEL",  "PS2:PITCH",
                         "PS2:MODE",  "PS2:FINE",     "PS2:PRE-DELAY", "PS2:LEVEL"};
    KnobList FX_OVERTONE = {"LOWER LEVEL", "UPPER LEVEL", "UNISON LEVEL", "DIRECT LEVEL",
                            "DETUNE",      "LOW",         "HIGH",         "OUTPUT MODE"};
};

struct Tables {
    Lists l;
    TypeTable master_delay, reverb, chorus, compressor;
    util::OrderedMap<std::string, const TypeTable*> tables;
    std::vector<FxOverride> overrides;
    std::vector<ExtraDropdowns> dropdowns;

    Tables() {
        for (const char* t : {"MONO", "STEREO1", "STEREO2", "ANALOG", "ANALOG ST", "WARM"})
            master_delay.insert_or_assign(t, &l.DLY);
        master_delay.insert_or_assign("SDE-3000", &l.SDE);
        master_delay.insert_or_assign("PAN", &l.MD_PAN);
        master_delay.insert_or_assign("TAPE", &l.MD_TAPE);
        master_delay.insert_or_assign("REVERSE", &l.MD_REVERSE);
        master_delay.insert_or_assign("SHIMMER", &l.MD_SHIMMER);
        master_delay.insert_or_assign("DUAL", &l.MD_DUAL);
        master_delay.insert_or_assign("WARP", &l.MD_WARP);
        master_delay.insert_or_assign("TWIST", &l.MD_TWIST);
        master_delay.insert_or_assign("GLITCH", &l.MD_GLITCH);
        master_delay.insert_or_assign("SPACE ECHO", &l.MD_SPACE);
        master_delay.insert_or_assign("TAPE ECHO PX", &l.MD_TAPE_PX);
        master_delay.insert_or_assign("BIN DRUM ECHO", &l.MD_DRUM);
        master_delay.insert_or_assign("DD-20 STANDARD", &l.DD20);
        master_delay.insert_or_assign("DD-20 ANALOG", &l.DD20);

        for (const char* t : {"HALL1", "HALL2", "PLATE", "ROOM1", "ROOM2", "AMBIENCE", "SPRING"})
            reverb.insert_or_assign(t, &l.REV);
        reverb.insert_or_assign("SHIMMER", &l.REV_SHIMMER);
        reverb.insert_or_assign("DUAL", &l.REV_DUAL);
        reverb.insert_or_assign("TERA ECHO", &l.REV_TERA);

        for (const char* t : {"MONO", "STEREO 1", "STEREO 2"}) chorus.insert_or_assign(t, &l.CHO);
        chorus.insert_or_assign("DUAL", &l.CHO_DUAL);

        for (const char* t : {"BOSS COMP", "X-COMP", "D-COMP", "ORANGE", "STEREO COMP"})
            compressor.insert_or_assign(t, &l.COMP);
        compressor.insert_or_assign("X-BASS COMP", &l.XBASS);

        tables.insert_or_assign("PatchMstDelay", &master_delay);
        tables.insert_or_assign("PatchReverb", &reverb);
        tables.insert_or_assign("PatchChorus", &chorus);
        tables.insert_or_assign("PatchComp", &compressor);

        overrides = {
            {"CHORUS", "MONO", &l.FX_CHORUS_BASIC},
            {"CHORUS", "STEREO 1", &l.FX_CHORUS_BASIC},
            {"CHORUS", "STEREO 2", &l.FX_CHORUS_BASIC},
            {"CHORUS", "DUAL", &l.FX_CHO_DUAL},
            {"CHORUS", "PRIME", &l.FX_CHO_PRIME},
            {"CHORUS", "CE-1 CHORUS", &l.FX_CE1},
            {"CHORUS", "CE-1 VIBRATO", &l.FX_CE1},
            {"OCTAVE", "MONO", &l.FX_OCT_MONO},
            {"OCTAVE", "POLY", &l.FX_OCT_POLY},
            {"FEEDBACKER", "NORMAL", &l.FX_FB_NORMAL},
            {"FEEDBACKER", "OSC", &l.FX_FB_OSC},
            {"PHASER", "SCRIPT", &l.FX_PH_SCRIPT},
            {"HARMONIST", std::nullopt, &l.FX_HARMONIST},
            {"PITCH SHIFTER", std::nullopt, &l.FX_PITCH},
            {"OVERTONE", std::nullopt, &l.FX_OVERTONE},
        };

        dropdowns = {
            {"PatchMstDelay",
             "DUAL",
             {{"MODE", "DUAL:MODE"}, {"D1 TYPE", "D1 TYPE"}, {"D2 TYPE", "D2 TYPE"}}},
            {"PatchMstDelay", "TWIST", {{"MODE", "TWIST:MODE"}}},
            {"PatchReverb", "DUAL", {{"TYPE 1", "TYPE 1"}, {"TYPE 2", "TYPE 2"}}},
            {"PatchReverb", "TERA ECHO", {{"MODE", "MODE"}}},
        };
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

constexpr std::array<std::string_view, 12> NOTES = {"C",  "Db", "D",  "Eb", "E",  "F",
                                                    "F#", "G",  "Ab", "A",  "Bb", "B"};

const KnobList* find_override(std::string_view fx_type, std::optional<std::string_view> sub) {
    for (const FxOverride& o : tables().overrides)
        if (o.fx_type == fx_type && o.selector == sub) return o.knobs;
    return nullptr;
}

// "HR1:Eb" and "HR2:C" are the harmonist's user scale notes, not knobs.
bool scale_note(const std::string& name) {
    if (name.size() < 4) return false;
    const std::string_view head = std::string_view(name).substr(0, 4);
    if (head != "HR1:" && head != "HR2:") return false;
    return std::find(NOTES.begin(), NOTES.end(), std::string_view(name).substr(4)) != NOTES.end();
}

}  // namespace

const TypeTable& MASTER_DELAY() {
    return tables().master_delay;
}
const TypeTable& REVERB() {
    return tables().reverb;
}
const TypeTable& CHORUS() {
    return tables().chorus;
}
const TypeTable& COMPRESSOR() {
    return tables().compressor;
}
const util::OrderedMap<std::string, const TypeTable*>& TABLES() {
    return tables().tables;
}
const std::vector<FxOverride>& FX_OVERRIDES() {
    return tables().overrides;
}
const std::vector<ExtraDropdowns>& EXTRA_DROPDOWNS() {
    return tables().dropdowns;
}

std::optional<SpecialItem> special_item(std::string_view code) {
    for (const SpecialItem& s : SPECIAL_ITEMS)
        if (s.code == code) return s;
    return std::nullopt;
}

const KnobList* knobs_for(std::string_view block, const std::optional<std::string>& type_value) {
    if (!type_value) return nullptr;
    const TypeTable* const* table = tables().tables.get(std::string(block));
    if (table == nullptr) return nullptr;
    const KnobList* const* list = (*table)->get(*type_value);
    return list ? *list : nullptr;
}

std::span<const Dropdown> dropdowns_for(std::string_view block,
                                        const std::optional<std::string>& type_value) {
    if (!type_value) return {};
    for (const ExtraDropdowns& d : tables().dropdowns)
        if (d.block == block && d.type_value == *type_value) return d.items;
    return {};
}

std::vector<std::string> fx_knobs(std::string_view fx_type,
                                  const std::optional<std::string>& sub_value,
                                  const std::vector<std::string>& sub_params) {
    if (fx_type == "COMPRESSOR" && sub_value) {
        if (const KnobList* const* list = tables().compressor.get(*sub_value);
            list && !(*list)->empty()) {
            const std::set<std::string> have(sub_params.begin(), sub_params.end());
            std::vector<std::string> out;
            for (const std::string& name : **list)
                if (have.count(name)) out.push_back(name);
            return out;
        }
    }
    const std::optional<std::string_view> sub =
        sub_value ? std::optional<std::string_view>(*sub_value) : std::nullopt;
    const KnobList* found = find_override(fx_type, sub);
    if (!found && sub) found = find_override(fx_type, std::nullopt);
    if (found) return *found;

    auto first = sub_params.begin();
    if (first != sub_params.end() &&
        std::find(FX_DROPDOWN.begin(), FX_DROPDOWN.end(), *first) != FX_DROPDOWN.end())
        ++first;
    std::vector<std::string> out;
    for (auto it = first; it != sub_params.end(); ++it)
        if (!scale_note(*it)) out.push_back(*it);
    return out;
}

}  // namespace zelvane::ui::typemap
