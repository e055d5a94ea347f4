#pragma once

#include <string>

namespace riz {

class TClientDataSet;

// The sent messages of the history (the visible rows of CDSSMSHistory: the logged-in
// profile's) in the folder with that path and its subfolders, or every one when the path is
// empty, as CSV (UTF-8 with BOM, ";" separated, CRLF): Ordner (the folder names joined by
// " / "), Gesendet ("dd.mm.yyyy hh:nn:ss"), Absender, Empfänger (as sent), Kontakt (the
// receiver's contact, by number, when the address book has one), Text; in date order.
// count becomes the number of messages written.
std::string HistoryToCsv(const TClientDataSet& history, const std::string& folderPath, int& count);

// The organizer's menu items: the current folder's messages, or all, into a CSV file chosen
// in the file dialog; the result in a message box.
void ExportHistoryFolder(const std::string& folderPath);

} // namespace riz
