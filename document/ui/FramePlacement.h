#pragma once
// The placement of a frame in the main window's MDI area as the worksheets
// store it: the frame's normal geometry (the one it returns to from minimised
// or maximised) in the area's coordinates, and its state as a show command
// (0 hidden, 1 normal, 2 minimised, 3 maximised). And the height of the upper
// pane of the splitter a frame holds (PS log views, the script console).
#include <cstdint>

#include "SettingsTypes.h"

class QMdiArea;
class QMdiSubWindow;
class QWidget;

// Show commands.
inline constexpr int kSwHide = 0;
inline constexpr int kSwShowNormal = 1;
inline constexpr int kSwShowMinimized = 2;
inline constexpr int kSwShowMaximized = 3;
inline constexpr int kSwShow = 5;

// The frame starts remembering its normal geometry while it is minimised or
// maximised (frames made by the program's factories call it once; the
// placement functions call it too).
void TrackFramePlacement(QMdiSubWindow* frame);
WindowPlacement GetFramePlacement(QMdiSubWindow* frame);
// Gives the frame the normal geometry and the minimised or maximised state of
// the placement; whether the frame is shown is left as it is. An empty
// rectangle leaves the geometry alone.
void SetFramePlacement(QMdiSubWindow* frame, const WindowPlacement& placement);
// A frame closed by the user is kept hidden: its worksheet entry under key
// (when map has one) takes the frame's placement and the hidden state.
void KeepPlacementHidden(WindowMap* map, int32_t key, QMdiSubWindow* frame);

// The upper pane of the frame's splitter (0: no splitter). A height set
// while the splitter has no size yet is applied when it gets one, and is
// what the frame reports until then.
int32_t FrameSplitterHeight(QMdiSubWindow* frame);
void SetFrameSplitterHeight(QMdiSubWindow* frame, int32_t height);

// The one rule by which every frame of an MDI area opens: inside the area,
// at a size that shows its content. A frame in the normal state that is
// narrower or lower than its content asks for, or than 320 x 200 pixels,
// takes two thirds of the area (more when its content asks); no
// frame is larger than the area, and one that lies partly outside moves
// in. Minimised and maximised frames are left alone.
void FitFrameInArea(QMdiSubWindow* frame);
// Applies FitFrameInArea to every frame of the area each time it is shown
// (once at the show and once more when the area has placed it), and to a
// restored placement (SetFramePlacement). The main window calls it once.
void KeepFramesInArea(QMdiArea* area);

// The MDI frame a widget sits in, or null.
QMdiSubWindow* FrameOfWidget(QWidget* widget);
// Shows a frame with a show command (5 shows it as it was, 1 restores it,
// 0 hides it, 2 and 3 minimise and maximise).
void ShowFrame(QMdiSubWindow* frame, int showCmd);
