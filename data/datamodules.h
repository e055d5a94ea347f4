#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace riz {

class TDataCollection;
class TTablePreread;

// Creates the four data modules in the order of the program's start (customer, SMS,
// reminder, addresses) over the folders of the data collection and sets the globals
// DataModuleCust, DataModuleSMS, DataModuleReminder and DataModuleAddresses.
void CreateDataModules(const TDataCollection& folders);
// Destroys them in the reverse order and clears the globals.
void DestroyDataModules();

// Opens every table in the start order: customer, SMS, address book, reminder list. Each
// module is opened even when an earlier one met an unreadable file; the first error is
// raised at the end. Rows read ahead (StartTablePreread) are taken instead of reading their
// files again: the step waits for the read ahead to finish before it opens anything, and
// whatever no table took goes with it.
void OpenAllTables();

// The table files of a program folder that the start reads ahead, in the order the open step
// takes them: the customer table, the history, the address book and the reminder list (the
// history and the address book are the large ones; the others are read while they wait).
std::vector<std::string> PrereadFiles(const std::string& programDir);
// Starts reading those files on a thread of its own (TTablePreread), for the next
// OpenAllTables. Only for the program that will open its tables: a second program, which hands
// over to the running one, and the command line's commands start none. A read ahead started
// before and not taken yet is ended first. Nothing when the files hold less than minBytes
// together (small files read faster than a thread pays for itself beside Qt's start), and
// nothing (and a trace) when no thread can be made.
constexpr std::uintmax_t kPrereadMinBytes = 1 << 20;
TTablePreread* StartTablePreread(const std::string& programDir,
                                 std::uintmax_t minBytes = kPrereadMinBytes);
// Ends a read ahead no OpenAllTables took (the program ends before its start-up step): the
// thread is joined and its rows are dropped. Nothing when none runs.
void StopTablePreread();

} // namespace riz
