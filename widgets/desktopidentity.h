#pragma once

namespace riz {

// The program's name on the desktop: the desktop entry's file name (without ".desktop"), the
// icon's name, the AppStream id and the Wayland application id are all this one name, so that
// docks and task switchers find the program's entry, name and icon for its windows
// (packaging/ installs the files under it).
extern const char* const kApplicationId;

} // namespace riz
