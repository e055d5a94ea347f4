#pragma once

#include <QIcon>
#include <QList>

namespace riz {

// The pictures of the organizer's tree and list by TOrganizerImage index: the five program
// folders, a user folder with content, a message, an empty user folder, a scheduled message.
// Drawn by code on first use (needs the application object).
const QList<QIcon>& OrganizerIcons();

} // namespace riz
