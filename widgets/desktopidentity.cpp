#include "widgets/desktopidentity.h"

namespace riz {

// RIZ_APP_ID comes from the top CMakeLists.txt, which names the packaged files by it too.
const char* const kApplicationId = RIZ_APP_ID;

} // namespace riz
