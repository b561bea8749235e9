#pragma once

// The sizes, spacings, colours, texts and thresholds with which the chain
// view lays out, paints and handles the chain. Block sizes are given in
// design units and turned into chain pixels (the view's own coordinates,
// which it multiplies by its zoom) when the program starts.
//
// Colours are "#rrggbb" texts; the view makes its QColor values from them.

#include <array>
#include <initializer_list>
#include <string_view>
#include <vector>

#include <QPointF>

#include "ui/logic/chain_topology.h"
#include "util/arith.h"

namespace zelvane::ui::chain {

// Chain pixels per design unit.
inline constexpr double SCALE = 2.2;
// Output icons, speaker cabinets and the master mixer are drawn smaller.
inline constexpr double OUT_SCALE = 0.7;

// The whole chain-pixel size of each design size, in order (halves go to the
// even neighbour).
inline std::vector<int> _sc_px(std::initializer_list<double> sizes) {
    std::vector<int> out;
    out.reserve(sizes.size());
    for (double s : sizes) out.push_back(int(util::arith::round_half_even_int(s * SCALE)));
    return out;
}

namespace detail {
inline int out_px(double design) {
    return int(util::arith::round_half_even_int(design * SCALE * OUT_SCALE));
}
}  // namespace detail

// ------------------------------------------------------------ block sizes ----

// The default block, for any look without a size of its own.
inline const int W = _sc_px({48, 36})[0];
inline const int H = _sc_px({48, 36})[1];
// A divider or mixer circle.
inline const int CIRCLE = _sc_px({25})[0];
// A bypass point (not scaled).
inline constexpr int DOT = 12;
// A stompbox body; also a single send/return selector and a photo's bounds.
inline const int PEDAL_W = _sc_px({46, 68, 96, 68})[0];
inline const int PEDAL_H = _sc_px({46, 68, 96, 68})[1];
inline const int AMP_W = _sc_px({46, 68, 96, 68})[2];
inline const int AMP_H = _sc_px({46, 68, 96, 68})[3];
// An output icon block.
inline const int ICON_H = detail::out_px(48);
// The master mixer block (MST).
inline const int MIXER_W = detail::out_px(131);
inline const int MIXER_H = detail::out_px(45);
// The speaker cabinet of a simulator node.
inline const int CAB_W = detail::out_px(54);
inline const int CAB_H = detail::out_px(58);
// The rack look (MDLY) and the looper look (LOOP).
inline const int RACK_W = _sc_px({74, 58})[0];
inline const int RACK_H = _sc_px({74, 58})[1];
inline const int LOOPER_W = _sc_px({70, 64})[0];
inline const int LOOPER_H = _sc_px({70, 64})[1];

// Size factor by output icon kind or node; every other node 1.0.
inline constexpr Table<double, 3> OUT_FIT = {{
    {"jack", 0.8244274809160306},
    {"xlr", 0.8503937007874016},
    {"MST", 0.75},
}};

// ------------------------------------------------------------- node looks ----

inline constexpr NodeSet AMPS = {"AMP1", "AMP2"};
// Drawn as stompboxes unless an earlier look applies.
inline constexpr NodeSet PEDALS = {"CMP",  "DS1",  "DS2",  "NS1",  "NS2",  "FX1", "FX2",
                                   "FX3",  "FX4",  "EQ1",  "EQ2",  "EQ3",  "EQ4", "CHO",
                                   "DLY1", "DLY2", "DLY3", "DLY4", "MDLY", "REV", "FV",
                                   "PFX",  "SR1",  "SR2",  "LOOP", "SR12"};
// Drawn as cabinets, marked for a user impulse response, labelled as speakers.
inline constexpr NodeSet SIMULATORS = {"SIMSL", "SIMSR", "SIMML", "SIMMR", "MLR1", "SLR1"};
// A wider selector body than a single send/return.
inline constexpr NodeSet WIDE = {"SR12"};
// Show their current effect type's name under the block.
inline constexpr NodeSet TYPED = {"CMP", "DS1", "DS2", "AMP1", "AMP2", "FX1",  "FX2", "FX3", "FX4",
                                  "EQ1", "EQ2", "EQ3", "EQ4",  "CHO",  "MDLY", "REV", "PFX"};

// ----------------------------------------------------------- body drawing ----

// Corner radius of a stompbox body by the pedal form of its type's art style;
// "" stands for a style without a form.
inline constexpr Table<double, 5> PEDAL_RADIUS = {{
    {"", 9.0},
    {"boss", 9.0},
    {"ts", 9.0},
    {"caixa", 9.0},
    {"gabinete", 5.0},
}};
inline constexpr double AMP_RADIUS = 4.5;
inline constexpr double RIM_W = 2.2;
inline constexpr double FOOT_RIM_W = 1.6;
inline constexpr std::string_view SELECTOR_BODY = "#e6e7e4";
// Where the input instrument's output jack sits, as fractions of its art box;
// the input cable starts there.
inline constexpr Table<QPointF, 3> JACK_AT = {{
    {"guitar", QPointF(0.315, 0.877)},
    {"bass", QPointF(0.338, 0.877)},
    {"acoustic", QPointF(0.2, 0.908)},
}};

// ------------------------------------------------------------- row layout ----

inline constexpr int X0 = 24;
inline constexpr int GAP = 24;
// Before a divider that follows a divider whose two paths are empty.
inline constexpr int PAIR_SEP = 60;
// Between the circles on the row line and the blocks of a path or output tap.
inline constexpr int VGAP = 20;
// Between the two circles of a divider whose paths are both empty.
inline constexpr int PAIR_GAP = 10;
// The row-line offset of the empty path of a divider whose other path is not.
inline constexpr int EMPTY_LOOP = 34;
inline constexpr int ROW_GAP = 80;
// The cable returning from the end of a row to the start of the next.
inline constexpr int RET_X = 10;
// Added to the first row's reserve height (where the zoom control sits).
inline constexpr int ROW_RESERVE_GAP = 10;
// Growth of a block's rect for its selection halo and hit area.
inline constexpr int HALO_PAD = 4;
inline constexpr int HALO_TOP = 4;
// Horizontal pad of an output tap whose output has a group (6 for others).
inline constexpr int THRU_PAD = 12;
inline constexpr double CABLE_RADIUS = 28.0;

// ---------------------------------------------------- type names under blocks ----

inline constexpr int NAME_GAP = 5;
inline constexpr int NAME_H = 19;
inline constexpr int NAME_PX = 14;
inline constexpr std::string_view TYPE_COLOR = "#33D6FF";
inline constexpr std::string_view TYPE_OFF_COLOR = "#6c7480";

// ------------------------------------------------------ output label pills ----

inline constexpr int PILL_PX = 14;
inline constexpr double PILL_SPACING = 1.0;
inline constexpr int PILL_H = 23;
inline constexpr int PILL_PAD = 18;
// Between a pill and the inked top of the body it names.
inline constexpr int PILL_GAP = 6;
// Kept round a lit pill for its glow.
inline constexpr int PILL_GLOW = 3;
// Room kept above a block for its pill.
inline constexpr int PILL_SPACE = PILL_GAP + PILL_H + PILL_GLOW + 2;
// How far a pill may reach past its block before the block is padded.
inline constexpr int PILL_OVER = 5;
inline constexpr double PILL_CONN_R = 0.62 * PILL_H;
inline constexpr int PILL_CONN_GAP = 5;
inline constexpr std::string_view PILL_ON_TOP = "#3a4452";
inline constexpr std::string_view PILL_ON_BOTTOM = "#232a33";
inline constexpr std::string_view PILL_ON_EDGE = "#33D6FF";
inline constexpr std::string_view PILL_ON_TEXT = "#ffffff";
inline constexpr std::string_view PILL_OFF_BG = "#22252a";
inline constexpr std::string_view PILL_OFF_EDGE = "#3a3e45";
inline constexpr std::string_view PILL_OFF_TEXT = "#6f747c";

// ---------------------------------------------------------- output groups ----

inline constexpr Table<std::string_view, 2> GROUP_TITLE = {{
    {"MAIN", "MAIN OUT"},
    {"SUB", "SUB OUT"},
}};
inline constexpr int GROUP_PAD = 6;
// The top grows more: the group's title pill sits there.
inline constexpr int GROUP_TOP = 36;
// Kept for the plug icon beside an output block's own label.
inline constexpr double LABEL_PLUG_W = 20.0;

// ---------------------------------------------------------- parking area ----

// The parking area's drop-target id; no NodeId takes it.
inline constexpr std::string_view PARK = "__PARK__";
inline constexpr int PARK_TOP = 30;
inline constexpr int PARK_TITLE_H = 24;
inline constexpr int PARK_EMPTY_H = 34;
inline constexpr int PARK_ROW_GAP = 16;
inline constexpr int PARK_TITLE_PX = 16;
inline constexpr int PARK_HINT_PX = 16;
inline constexpr std::string_view PARK_TITLE = "DISPONÍVEIS";
inline constexpr std::string_view PARK_HINT =
    "Arraste para cá um bloco desligado para guardá-lo (ele continua na pedaleira, desligado)";

// ------------------------------------------------------ pointer and zoom ----

// Travel from the press point beyond which a press becomes a drag.
inline constexpr int DRAG_START_PX = 2;
// The largest press-to-release travel that still counts as a click.
inline constexpr int CLICK_SLOP_PX = 9;

// The largest zoom is 1.0; zooms are whole numbers of steps.
inline constexpr double ZOOM_MIN = 0.5;
inline constexpr double ZOOM_STEP = 0.1;
// Shown as 100 per cent and restored by the zoom reset.
inline constexpr double ZOOM_DEFAULT = 0.8;

// The accent of the selection halo, the parking drop highlight and the zoom
// control.
inline constexpr std::string_view ACCENT = "#27c6f2";

// ----------------------------------------------------------------- fonts ----

// Nameplate families in order of preference; the first one installed wins.
inline constexpr std::array<std::string_view, 9> PLATE_FAMILIES = {"Segoe UI Black",
                                                                   "Arial Black",
                                                                   "Franklin Gothic Heavy",
                                                                   "Bahnschrift SemiBold",
                                                                   "Bahnschrift",
                                                                   "Segoe UI",
                                                                   "Arial",
                                                                   "Helvetica",
                                                                   "DejaVu Sans"};
// Faces heavy already: the nameplate font is not made bold on them.
inline constexpr std::array<std::string_view, 4> HEAVY = {
    "Segoe UI Black", "Arial Black", "Franklin Gothic Heavy", "Bahnschrift SemiBold"};
// Nameplate text is laid out at this pixel size, then scaled into its rect.
inline constexpr int PLATE_REF_PX = 100;
// Letter spacing of nameplate text, as a fraction of its size.
inline constexpr double PLATE_SPACING = 0.05;

}  // namespace zelvane::ui::chain
