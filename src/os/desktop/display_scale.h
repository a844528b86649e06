// How much larger than at 1x the program's windows are drawn: the desktop's
// scale, as the user set it for the session. Windows, controls and fonts are
// measured at 1x (dialog units, the bitmap skin's pixels) and drawn this
// many times larger; pictures are scaled smoothly.
#pragma once

namespace ui {

// From, in this order: LUMIVERT_SCALE (a factor such as "1.5" or a percentage
// such as "150%"), GDK_SCALE (a whole factor, as GTK takes it), the X
// resources' Xft.dpi over 96 (what desktops set for their scale). The first
// that is given and readable counts; the result lies from 1 to 4, and 1 when
// none is given. Any of the texts may be null.
double DisplayScale(const char* lumivert_scale, const char* gdk_scale, const char* x_resources);

}  // namespace ui
