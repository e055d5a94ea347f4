// Files made to hurt the import, each beside its anchor:
//  - the CSV reader of the contacts import per MB of input (time and the memory it holds), for
//    an ordinary address book and for a name and a number followed by separators, beside a plain
//    line split of the same bytes;
//  - the import of 2,000, 8,000 and 20,000 contacts from CSV (the address book page's menu item)
//    and from vCard (the import's selection dialog, "Alle auswählen >>" and "Übernehmen") into
//    an empty book: the time and the longest stall of the event loop, beside appending the same
//    contacts straight to the table;
//  - an iCalendar event repeating every second with 150,000 excluded dates: the time to read it
//    and the longest stall, beside a plain line split of the file.
// The stall is the longest gap between two ticks of a 5 ms timer while the work runs (or, for
// the reading run, between two moments the run lets the user interface run).
//  - a vCard and an iCalendar file of minimal items far over the import's cap (200 MB): the
//    time and memory to open and refuse it, beside a plain line split of the file.
//  - hostile files through the window and through the command line's path, each with its
//    longest stall: a pipe written slowly, a CSV file of junk with a header row, a vCard file
//    with NUL bytes, 100,000 cards and 100,000 events through the reading window beside the
//    reader alone.
//   bench_import_limits [--quick] [--only
//   csv|import|calendar|takeover|cap|hostile[-pipe|-junk|-nul|-many|-ids]] [--junk-mb 8]
//   (--quick: 2,000 contacts and 20,000 excluded dates only)
#include "bench/benchprogram.h"
#include "data/datamoduleaddresses.h"
#include "data/datamodulereminder.h"
#include "organizer/remindbefore.h"
#include "organizer/reminderevents.h"
#include "outlook/desktopstores.h"
#include "outlook/formoutlookprogress.h"
#include "outlook/formoutlookselection.h"
#include "outlook/icalreader.h"
#include "outlook/outlookimport.h"
#include "outlook/vcardreader.h"
#include "platform/datetime.h"
#include "platform/modalhook.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "sms/addressbookexport.h"
#include "sms/formaddressbookpage.h"
#include "sms/formwhatdowithcontact.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace riz;

namespace {

TDateTime Now()
{
    return EncodeDateTime({2026, 6, 1, 10, 0, 0, 0});
}

double Ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// VmHWM or VmRSS of this process in KB.
long StatusKb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
    return -1;
}

// Runs the work in a child process and gives what it held beyond its start (KB) and its time
// (ms): the high-water mark of the child's resident memory less what it held when it began.
std::pair<long, double> MeasuredInChild(const std::function<void()>& work)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {-1, -1};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        // Start the high-water mark at what is held now.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = StatusKb("VmRSS:");
        const auto start = std::chrono::steady_clock::now();
        work();
        const double ms = Ms(std::chrono::steady_clock::now() - start);
        const long peak = StatusKb("VmHWM:");
        char out[64];
        const int n = std::snprintf(out, sizeof out, "%ld %.3f", peak - before, ms);
        (void)!::write(pipeFds[1], out, static_cast<std::size_t>(n));
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    char in[64] = {};
    (void)!::read(pipeFds[0], in, sizeof in - 1);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    long kb = -1;
    double ms = -1;
    std::sscanf(in, "%ld %lf", &kb, &ms);
    return {kb, ms};
}

std::string OrdinaryCsv(std::size_t bytes)
{
    std::string text = "Name;E-Mail;Handy;Tel. Privat;Tel. Büro;Geburtstag;Verteiler\r\n";
    for (int i = 0; text.size() < bytes; ++i)
        text += "Kontakt " + std::to_string(i) + ";k" + std::to_string(i) + "@example.de;0171 " +
                std::to_string(1000000 + i) + ";030 " + std::to_string(i) +
                ";;17.05.1970;Chor;\r\n";
    return text;
}

std::string SeparatorCsv(std::size_t bytes)
{
    std::string text = "Name;Handy\r\nHans Meier;0172 5555555";
    text.append(bytes - text.size(), ';');
    return text;
}

void LineSplit(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    if (lines.empty())
        std::abort();
}

void CsvReader()
{
    std::printf("\nThe CSV reader per MB (ReadContactsCsv; child process, resident memory)\n");
    std::printf("| input | MB | result | time | per MB | memory held | per MB of input |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const std::size_t mb : {1, 4, 20}) {
        const std::size_t bytes = mb * 1024 * 1024;
        for (const auto& [what, text] :
             {std::pair{"ordinary address book", OrdinaryCsv(bytes)},
              std::pair{"name, number, then \";\"", SeparatorCsv(bytes)}}) {
            const auto [kb, ms] = MeasuredInChild([&text = text] {
                const TCsvContacts read = ReadContactsCsv(text, Now());
                if (read.Contacts.empty() && read.Error == 0)
                    std::abort();
            });
            const auto [akb, ams] = MeasuredInChild([&text = text] { LineSplit(text); });
            const TCsvContacts read = ReadContactsCsv(text, Now());
            const std::string outcome = read.Error != 0
                                            ? "refused (" + std::to_string(read.Error) + ")"
                                            : std::to_string(read.Contacts.size()) + " contacts";
            std::printf("| %s | %zu | %s | %.0f ms | %.1f ms | %.1f MB | %.1f |\n", what, mb,
                        outcome.c_str(), ms, ms / mb, kb / 1024.0, kb / 1024.0 / mb);
            std::printf(
                "| anchor: line split of it | %zu | | %.0f ms | %.1f ms | %.1f MB | %.1f |\n", mb,
                ams, ams / mb, akb / 1024.0, akb / 1024.0 / mb);
        }
    }
}

// The longest gap between two ticks of a 5 ms timer while work runs in the event loop's stead.
struct TStallMeter
{
    QTimer timer;
    std::chrono::steady_clock::time_point last;
    double longest = 0;
    TStallMeter()
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] { Tick(); });
    }
    void Tick()
    {
        const auto now = std::chrono::steady_clock::now();
        longest = std::max(longest, Ms(now - last));
        last = now;
    }
    template <typename F> double Run(F&& work)
    {
        longest = 0;
        last = std::chrono::steady_clock::now();
        timer.start();
        work();
        Tick();
        timer.stop();
        return longest;
    }
};

std::string WriteTemp(const std::string& dir, const char* name, const std::string& text)
{
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string ContactsCsv(int n)
{
    std::string text = "Name;E-Mail;Handy;Geburtstag\r\n";
    for (int i = 0; i < n; ++i)
        text += "Kontakt " + std::to_string(i) + ";k" + std::to_string(i) + "@example.de;0171 " +
                std::to_string(1000000 + i) + ";17.05.1970\r\n";
    return text;
}

std::string ContactsVCard(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Kontakt " + std::to_string(i) + "\r\nEMAIL:k" +
                std::to_string(i) + "@example.de\r\nTEL;TYPE=CELL:0171 " +
                std::to_string(1000000 + i) + "\r\nBDAY:1970-05-17\r\nEND:VCARD\r\n";
    return text;
}

void EmptyTheBook()
{
    DataModuleAddresses->CDSAddressBook.DeleteVisibleRows();
    DataModuleAddresses->CommitAddressBook();
}

void Imports(bool quick)
{
    bench::TBenchProgram program("import-limits", "lena@example.de");
    TFormAddressBookPage page;
    page.resize(549, 322);
    page.show();
    QApplication::processEvents();
    TStallMeter meter;
    ModalHook::SetUnattended(true);
    std::printf(
        "\nImport into an empty book (time from the click to the summary; longest stall)\n");
    std::printf(
        "| contacts | CSV | stall | vCard | stall | anchor: Append/Post + write | stall |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    std::vector<int> counts = {2000, 8000, 20000};
    if (quick)
        counts = {2000};
    for (const int n : counts) {
        const std::string csv = WriteTemp(program.dir, "kontakte.csv", ContactsCsv(n));
        const std::string vcf = WriteTemp(program.dir, "kontakte.vcf", ContactsVCard(n));

        EmptyTheBook();
        ModalHook::PushAnswer("file-open", 1, csv);
        ModalHook::PushAnswer("info", 1);
        auto start = std::chrono::steady_clock::now();
        const double csvStall = meter.Run([&] { page.Page().ImportCsvClick(); });
        const double csvMs = Ms(std::chrono::steady_clock::now() - start);
        if (DataModuleAddresses->CDSAddressBook.RecordCount() != n)
            std::fprintf(stderr, "CSV: %d contacts taken\n",
                         DataModuleAddresses->CDSAddressBook.RecordCount());

        EmptyTheBook();
        ModalHook::PushAnswer("file-open", 1, vcf);
        double selectMs = 0, takeOverMs = 0;
        DialogDriver::Push("TFormOutlookContacts", [&selectMs, &takeOverMs](QDialog& d) {
            auto& dialog = static_cast<TFormOutlookContacts&>(d);
            auto t = std::chrono::steady_clock::now();
            dialog.BtnSelectAll->click();
            selectMs = Ms(std::chrono::steady_clock::now() - t);
            t = std::chrono::steady_clock::now();
            dialog.BtnTakeOver->click();
            takeOverMs = Ms(std::chrono::steady_clock::now() - t);
        });
        start = std::chrono::steady_clock::now();
        const double vcfStall = meter.Run([&] {
            RunOutlookImport(TImportKind::Contacts, nullptr,
                             TDesktopPlaces::ForHome(program.dir + "/leer"));
            page.Page().CommonStepsAfterChange();
        });
        const double vcfMs = Ms(std::chrono::steady_clock::now() - start);
        std::fprintf(stderr, "vCard %d: \"Alle auswählen >>\" %.0f ms, \"Übernehmen\" %.0f ms\n", n,
                     selectMs, takeOverMs);
        if (DataModuleAddresses->CDSAddressBook.RecordCount() != n)
            std::fprintf(stderr, "vCard: %d contacts taken\n",
                         DataModuleAddresses->CDSAddressBook.RecordCount());

        EmptyTheBook();
        const std::vector<TCsvContact> contacts = ReadContactsCsv(ContactsCsv(n), Now()).Contacts;
        start = std::chrono::steady_clock::now();
        const double anchorStall = meter.Run([&] {
            TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
            for (const TCsvContact& c : contacts) {
                book.Append();
                book.FieldByName("NAME").SetAsString(c.Values.Name);
                book.FieldByName("EMAIL_ADDRESS").SetAsString(c.Values.Email);
                book.FieldByName("CELL_PHONE").SetAsString(c.Values.CellPhone);
                book.FieldByName("BIRTHDAY").SetAsDateTime(c.Values.Birthday);
                book.Post();
            }
            DataModuleAddresses->CommitAddressBook();
        });
        const double anchorMs = Ms(std::chrono::steady_clock::now() - start);
        std::printf("| %d | %.0f ms | %.0f ms | %.0f ms | %.0f ms | %.0f ms | %.0f ms |\n", n,
                    csvMs, csvStall, vcfMs, vcfStall, anchorMs, anchorStall);
        std::fflush(stdout);
    }
    ModalHook::SetUnattended(false);
}

std::string EverySecond(int excluded)
{
    std::string text = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:sekunde\r\n"
                       "DTSTART:20260602T000000\r\nSUMMARY:Jede Sekunde\r\n"
                       "RRULE:FREQ=SECONDLY\r\nEXDATE:";
    char stamp[32];
    for (int i = 0; i < excluded; ++i) {
        const int day = 2 + i / 86400, s = i % 86400;
        std::snprintf(stamp, sizeof stamp, "%s202606%02dT%02d%02d%02d", i ? "," : "", day, s / 3600,
                      s / 60 % 60, s % 60);
        text += stamp;
    }
    return text + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// The reading run's progress: the longest time between two moments the run lets the user
// interface run (ShowCount and CancelConfirmed are those moments in the window).
class TGapProgress final : public IReadProgress
{
public:
    void ShowCount(int, int) override { Mark(); }
    bool CancelConfirmed() override
    {
        Mark();
        return false;
    }
    void Mark()
    {
        const auto now = std::chrono::steady_clock::now();
        if (m_started)
            Longest = std::max(Longest, Ms(now - m_last));
        m_started = true;
        m_last = now;
    }
    double Longest = 0;

private:
    bool m_started = false;
    std::chrono::steady_clock::time_point m_last;
};

void Calendar(bool quick)
{
    std::printf("\nOne event every second with excluded dates (the reading run)\n");
    std::printf("| excluded dates | file | read | longest stall | anchor: line split |\n");
    std::printf("|---|---|---|---|---|\n");
    std::vector<int> counts = {20000, 150000};
    if (quick)
        counts = {20000};
    for (const int n : counts) {
        const std::string text = EverySecond(n);
        TImportSources sources;
        sources.push_back(TICalendarSource::FromText("sekunde.ics", text, Now()));
        TParvionOutlookReader reader(std::move(sources));
        TGapProgress progress;
        const auto start = std::chrono::steady_clock::now();
        const TReadResult result = ReadOutlookItems(TImportKind::Calendar, reader, progress, Now());
        progress.Mark(); // the time after the last moment counts too
        const double ms = Ms(std::chrono::steady_clock::now() - start);
        const auto anchorStart = std::chrono::steady_clock::now();
        LineSplit(text);
        const double anchorMs = Ms(std::chrono::steady_clock::now() - anchorStart);
        std::printf("| %d | %.1f MB | %.0f ms | %.0f ms | %.1f ms |\n", n, text.size() / 1048576.0,
                    ms, progress.Longest, anchorMs);
        if (result.Appointments.size() != 1)
            std::fprintf(stderr, "the event was not listed\n");
        else
            std::fprintf(stderr, "next occurrence: %s %s\n", result.Appointments[0].Date.c_str(),
                         result.Appointments[0].Time.c_str());
    }
    // The bound of the expansion: a rule by the second that began long ago, none excluded; the
    // expansion gives up after its 200,000 occurrences.
    const std::string old = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20200101T000000\r\n"
                            "SUMMARY:Seit 2020\r\nRRULE:FREQ=SECONDLY\r\nEND:VEVENT\r\n"
                            "END:VCALENDAR\r\n";
    TImportSources sources;
    sources.push_back(TICalendarSource::FromText("seit2020.ics", old, Now()));
    TParvionOutlookReader reader(std::move(sources));
    TGapProgress progress;
    const auto start = std::chrono::steady_clock::now();
    ReadOutlookItems(TImportKind::Calendar, reader, progress, Now());
    progress.Mark();
    std::printf(
        "| none, the rule began in 2020 (200,000 occurrences looked at) | %d bytes | %.0f ms | "
        "%.0f ms | |\n",
        static_cast<int>(old.size()), Ms(std::chrono::steady_clock::now() - start),
        progress.Longest);
}

// The calendar's take-over into the reminder list: n appointments into an empty list, then the
// same n again (every one a duplicate of an event the list has), beside the anchor of
// appending the same n events to the table and writing it once.
void TakeOver(bool quick)
{
    bench::TBenchProgram program("import-takeover", "lena@example.de");
    std::printf("\nCalendar take-over into the reminder list\n");
    std::printf(
        "| appointments | into an empty list | all again (duplicates) | anchor: Append/Post + "
        "write |\n");
    std::printf("|---|---|---|---|\n");
    std::vector<int> counts = {2000, 20000};
    if (quick)
        counts = {2000};
    for (const int n : counts) {
        std::vector<TFoundAppointment> rows;
        rows.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const TDateTime when = Now() + 1 + i / 24.0;
            TFoundAppointment a;
            a.Date = FormatShortDate(when);
            a.Time = FormatLongTime(when);
            a.Subject = "Termin " + std::to_string(i);
            a.RemindBefore = RemindBeforeToText(15.0 / 1440);
            a.Start = when;
            rows.push_back(std::move(a));
        }
        TClientDataSet& events = DataModuleReminder->CDSReminder;
        events.DeleteVisibleRows();
        DataModuleReminder->CommitReminderList();
        auto start = std::chrono::steady_clock::now();
        const int added = TakeOverAppointments(rows);
        const double firstMs = Ms(std::chrono::steady_clock::now() - start);
        start = std::chrono::steady_clock::now();
        const int again = TakeOverAppointments(rows);
        const double againMs = Ms(std::chrono::steady_clock::now() - start);
        if (added != n || again != 0)
            std::fprintf(stderr, "taken: %d, then %d\n", added, again);
        events.DeleteVisibleRows();
        DataModuleReminder->CommitReminderList();
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i) {
            events.Append();
            events.FieldByName("REMINDER_ID").SetAsInteger(i + 1);
            events.FieldByName("REMIND_DATE")
                .SetAsDateTime(rows[static_cast<std::size_t>(i)].Start);
            events.FieldByName("DESCRIPTION")
                .SetAsString(rows[static_cast<std::size_t>(i)].Subject);
            events.FieldByName("REMIND_WHEN").SetAsFloat(15.0 / 1440);
            events.Post();
        }
        DataModuleReminder->CommitReminderList();
        const double anchorMs = Ms(std::chrono::steady_clock::now() - start);
        std::printf("| %d | %.0f ms | %.0f ms | %.0f ms |\n", n, firstMs, againMs, anchorMs);
        std::fflush(stdout);
    }
}

// Files of minimal items far beyond the cap: opened and refused (child process, resident
// memory above what the process held before).
void Cap(bool quick)
{
    const std::size_t mb = quick ? 20 : 200;
    std::printf("\nFiles over the cap of %zu items (%zu MB of minimal items; child process)\n",
                kMaxImportItems, mb);
    std::printf("| file | items in it | result | time | memory held |\n|---|---|---|---|---|\n");
    const std::string dir = QDir::tempPath().toStdString();
    const struct
    {
        const char* what;
        std::string path;
        std::string head, item, tail;
    } files[] = {
        {"vCard", dir + "/bench-cap.vcf", "", "BEGIN:VCARD\nVERSION:3.0\nFN:a\nEND:VCARD\n", ""},
        {"iCalendar", dir + "/bench-cap.ics", "BEGIN:VCALENDAR\nVERSION:2.0\n",
         "BEGIN:VEVENT\nDTSTART:20300101T100000Z\nEND:VEVENT\n", "END:VCALENDAR\n"},
    };
    for (const auto& f : files) {
        std::size_t items = 0;
        {
            std::string text = f.head;
            text.reserve(mb * 1024 * 1024 + 64);
            while (text.size() + f.item.size() <= mb * 1024 * 1024) {
                text += f.item;
                ++items;
            }
            text += f.tail;
            std::ofstream(f.path, std::ios::binary) << text;
        }
        std::string outcome = "read";
        const auto open = [&f, &outcome] {
            std::unique_ptr<IImportSource> source;
            if (f.path.back() == 'f')
                source = std::make_unique<TVCardFileSource>(f.path);
            else
                source = std::make_unique<TICalendarSource>(f.path, Now());
            try {
                source->Open();
                outcome = "read, " + std::to_string(source->Count()) + " items";
            } catch (const EImportSourceError&) {
                outcome = "refused";
            }
        };
        const auto [kb, ms] = MeasuredInChild(open);
        open();
        const auto [akb, ams] = MeasuredInChild([&f] {
            std::ifstream in(f.path, std::ios::binary);
            std::vector<std::string> lines;
            std::string line;
            while (std::getline(in, line))
                lines.push_back(line);
        });
        std::printf("| %s | %zu | %s | %.0f ms | %.0f MB |\n", f.what, items, outcome.c_str(), ms,
                    kb / 1024.0);
        std::printf("| anchor: its lines read into a vector | | | %.0f ms | %.0f MB |\n", ams,
                    akb / 1024.0);
        std::remove(f.path.c_str());
    }
}

// Random bytes after a header row: rows of junk, names with control characters, quotes that
// never close, bytes that are not UTF-8.
std::string JunkCsv(std::size_t bytes)
{
    std::mt19937 random(44);
    // The export's own header.
    std::string text = "Name;E-Mail;Handy;Tel. Privat;Tel. B\xC3\xBCro;Geburtstag;Verteiler\n";
    text.reserve(bytes + text.size());
    while (text.size() < bytes)
        text += static_cast<char>(random() & 0xFF);
    return text;
}

// Cards whose values hold NUL bytes: runs of them in the name, the number, the e-mail address
// and a note, and lines of them between the cards, as a damaged or badly converted export has
// them.
std::string NulVCards(int n)
{
    std::string text;
    // RIZ_NUL_RUN: the length of each run (40).
    const char* run = std::getenv("RIZ_NUL_RUN");
    const std::string nuls(run ? std::strtoul(run, nullptr, 10) : 40, '\0');
    for (int i = 0; i < n; ++i) {
        const std::string k = std::to_string(i);
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + nuls + "Kontakt " + k + nuls + "\r\n";
        text += "N:" + nuls + ";Kontakt;;;\r\n";
        text += "EMAIL:k" + k + std::string(1, '\0') + "@example.de\r\n";
        text += "TEL;TYPE=CELL:0171 " + std::to_string(1000000 + i) + nuls + "\r\n";
        text += "NOTE:" + nuls + nuls + "\r\nEND:VCARD\r\n" + nuls + "\r\n";
    }
    return text;
}

std::string EventsIcs(int n)
{
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    for (int i = 0; i < n; ++i)
        text += "BEGIN:VEVENT\r\nUID:e" + std::to_string(i) +
                "\r\nDTSTART:20300101T100000Z\r\nSUMMARY:Termin " + std::to_string(i) +
                "\r\nEND:VEVENT\r\n";
    return text + "END:VCALENDAR\r\n";
}

// Writes text into the pipe at path in 20 pieces over about two seconds, once someone opens it
// for reading (given up after three seconds without a reader).
std::thread SlowWriter(const std::string& path, const std::string& text)
{
    return std::thread([path, text] {
        int fd = -1;
        for (int i = 0; i < 300 && fd < 0; ++i) {
            fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (fd < 0)
            return;
        ::fcntl(fd, F_SETFL, 0);
        const std::size_t piece = text.size() / 20 + 1;
        for (std::size_t at = 0; at < text.size(); at += piece) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (::write(fd, text.data() + at, std::min(piece, text.size() - at)) < 0)
                break;
        }
        ::close(fd);
    });
}

void Hostile(bool quick, std::size_t junkMb, const std::string& part)
{
    const auto wanted = [&part](const char* name) { return part.empty() || part == name; };
    bench::TBenchProgram program("import-hostile", "lena@example.de");
    TFormAddressBookPage page;
    page.resize(549, 322);
    page.show();
    QApplication::processEvents();
    TStallMeter meter;
    ModalHook::SetUnattended(true);
    TAddressBookPage::THooks hooks;
    int clashes = 0;
    int groupClashes = 0;
    hooks.AskNameClash = [&clashes, &groupClashes](std::string&, bool group) {
        ++clashes;
        groupClashes += group ? 1 : 0;
        return int(TFormWhatDoWithContact::mrIgnore);
    };
    page.InstallHooks(hooks);
    TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
    std::printf("\nHostile files (time; longest stall of the event loop)\n");
    std::printf("| file | path | result | time | stall |\n|---|---|---|---|---|\n");
    const auto row = [](const char* file, const char* path, const std::string& result, double ms,
                        double stall) {
        std::printf("| %s | %s | %s | %.0f ms | %.0f ms |\n", file, path, result.c_str(), ms,
                    stall);
        std::fflush(stdout);
    };

    // A pipe that a slow program writes a CSV file into.
    if (wanted("pipe")) {
        const std::string fifo = program.dir + "/pipe.csv";
        ::mkfifo(fifo.c_str(), 0600);
        EmptyTheBook();
        std::thread writer = SlowWriter(fifo, ContactsCsv(2000));
        ModalHook::PushAnswer("file-open", 1, fifo);
        ModalHook::PushAnswer("error", 1);
        ModalHook::PushAnswer("info", 1);
        const auto start = std::chrono::steady_clock::now();
        const double stall = meter.Run([&] { page.Page().ImportCsvClick(); });
        const double ms = Ms(std::chrono::steady_clock::now() - start);
        writer.join();
        ModalHook::Clear();
        row("pipe written over 2 s (2,000 contacts)", "window, CSV",
            std::to_string(book.RecordCount()) + " contacts", ms, stall);
    }

    // A CSV file of junk with a header row, through the window and the command line's path.
    if (wanted("junk")) {
        const std::string csv = WriteTemp(program.dir, "junk.csv", JunkCsv(junkMb * 1024 * 1024));
        EmptyTheBook();
        clashes = 0;
        groupClashes = 0;
        ModalHook::PushAnswer("file-open", 1, csv);
        ModalHook::PushAnswer("info", 1);
        auto start = std::chrono::steady_clock::now();
        double stall = meter.Run([&] { page.Page().ImportCsvClick(); });
        double ms = Ms(std::chrono::steady_clock::now() - start);
        ModalHook::Clear();
        row("CSV of junk", "window",
            std::to_string(book.RecordCount()) + " contacts, " + std::to_string(clashes) +
                " clashes asked (" + std::to_string(groupClashes) + " with a list)",
            ms, stall);
        EmptyTheBook();
        start = std::chrono::steady_clock::now();
        stall = meter.Run([&] {
            // What the command line does in the running program.
            const TCsvFile read = ReadContactsCsvFile(csv, Now());
            TQuietImportProgress quiet;
            ImportContacts(read.Read.Contacts, hooks.AskNameClash, &quiet);
        });
        ms = Ms(std::chrono::steady_clock::now() - start);
        row("CSV of junk", "command line", std::to_string(book.RecordCount()) + " contacts", ms,
            stall);
    }

    // A vCard file with NUL bytes, read and taken over through the window.
    if (wanted("nul")) {
        const int n = quick ? 2000 : 20000;
        const std::string vcf = WriteTemp(program.dir, "nul.vcf", NulVCards(n));
        EmptyTheBook();
        ModalHook::PushAnswer("file-open", 1, vcf);
        DialogDriver::Push("TFormOutlookContacts", [](QDialog& d) {
            auto& dialog = static_cast<TFormOutlookContacts&>(d);
            dialog.BtnSelectAll->click();
            dialog.BtnTakeOver->click();
        });
        const auto start = std::chrono::steady_clock::now();
        const double stall = meter.Run([&] {
            // As the page's button does.
            if (RunOutlookImport(TImportKind::Contacts, nullptr,
                                 TDesktopPlaces::ForHome(program.dir + "/leer"))) {
                page.Page().CommonStepsAfterChange();
                page.UpdateView();
            }
        });
        const double ms = Ms(std::chrono::steady_clock::now() - start);
        ModalHook::Clear();
        DialogDriver::Clear();
        row(n == 2000 ? "vCard with NUL bytes, 2,000 cards" : "vCard with NUL bytes, 20,000 cards",
            "window, taken over", std::to_string(book.RecordCount()) + " contacts", ms, stall);
    }

    // 100,000 cards and 100,000 events through the reading window (its selection dialog closed
    // at once) beside the reader alone.
    if (wanted("many")) {
        const int n = quick ? 20000 : 100000;
        const struct
        {
            const char* what;
            TImportKind kind;
            std::string path;
            const char* dialog;
        } files[] = {
            {"cards", TImportKind::Contacts, WriteTemp(program.dir, "viele.vcf", ContactsVCard(n)),
             "TFormOutlookContacts"},
            {"events", TImportKind::Calendar, WriteTemp(program.dir, "viele.ics", EventsIcs(n)),
             "TFormOutlookCalendar"},
        };
        for (const auto& f : files) {
            ModalHook::PushAnswer("file-open", 1, f.path);
            if (f.kind == TImportKind::Calendar)
                ModalHook::PushAnswer("info", 1);
            double dialogAt = 0;
            const auto start = std::chrono::steady_clock::now();
            DialogDriver::Push(f.dialog, [&dialogAt, start](QDialog& d) {
                dialogAt = Ms(std::chrono::steady_clock::now() - start);
                d.reject();
            });
            const double stall = meter.Run([&] {
                RunOutlookImport(f.kind, nullptr, TDesktopPlaces::ForHome(program.dir + "/leer"));
            });
            ModalHook::Clear();
            DialogDriver::Clear();
            const auto alone = std::chrono::steady_clock::now();
            std::unique_ptr<IImportSource> source;
            if (f.kind == TImportKind::Contacts)
                source = std::make_unique<TVCardFileSource>(f.path);
            else
                source = std::make_unique<TICalendarSource>(f.path, Now());
            source->Open();
            for (int i = 0; i < source->Count(); ++i)
                source->Item(i);
            const double aloneMs = Ms(std::chrono::steady_clock::now() - alone);
            const std::string what = std::to_string(n) + " " + f.what;
            row(what.c_str(), "reading window until the selection dialog", "read", dialogAt, stall);
            row(what.c_str(), "anchor: the reader alone", "read", aloneMs, 0);
        }
    }

    // Events added one at a time, as the event dialog adds them, each with the next id.
    if (wanted("ids")) {
        const int n = quick ? 5000 : 20000;
        TClientDataSet& events = DataModuleReminder->CDSReminder;
        events.DeleteVisibleRows();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i) {
            TEventValues event;
            event.When = Now() + 1 + i / 24.0;
            event.Description = "Termin " + std::to_string(i);
            event.RemindBefore = 15.0 / 1440;
            AddEvent(event);
        }
        const double ms = Ms(std::chrono::steady_clock::now() - start);
        events.DeleteVisibleRows();
        const auto anchor = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i) {
            events.Append();
            events.FieldByName("REMINDER_ID").SetAsInteger(i + 1);
            events.FieldByName("REMIND_DATE").SetAsDateTime(Now() + 1 + i / 24.0);
            events.FieldByName("DESCRIPTION").SetAsString("Termin " + std::to_string(i));
            events.FieldByName("REMIND_WHEN").SetAsFloat(15.0 / 1440);
            events.Post();
        }
        const double anchorMs = Ms(std::chrono::steady_clock::now() - anchor);
        events.DeleteVisibleRows();
        const std::string what = std::to_string(n) + " events added one at a time";
        row(what.c_str(), "AddEvent, each with the next id", "added", ms, ms);
        row(what.c_str(), "anchor: Append/Post with the ids counted", "added", anchorMs, anchorMs);
    }
    ModalHook::SetUnattended(false);
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The slow writer of a pipe whose reader went away gets an error, not the signal.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    bool quick = false;
    std::string only;
    std::size_t junkMb = 8;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = argv[++i];
        else if (std::strcmp(argv[i], "--junk-mb") == 0 && i + 1 < argc)
            junkMb = std::strtoul(argv[++i], nullptr, 10);
    }
    if (only.empty() || only == "csv")
        CsvReader();
    if (only.empty() || only == "import")
        Imports(quick);
    if (only.empty() || only == "calendar")
        Calendar(quick);
    if (only.empty() || only == "takeover")
        TakeOver(quick);
    if (only.empty() || only == "cap")
        Cap(quick);
    if (only.empty() || only.rfind("hostile", 0) == 0)
        Hostile(quick, junkMb, only.size() > 8 ? only.substr(8) : std::string());
    return 0;
}
