// The import's reading against its anchor, a plain line split of the same file (std::getline
// into a vector of lines): a vCard file of 5,000 cards read into the rows of the contacts dialog
// and sorted as its left list is, and an iCalendar file of 10,000 events read through libical
// into the rows of the calendar dialog. Beside them, the contacts dialog filling its list
// widget with the 5,000 rows (offscreen), which the anchor has no counterpart for, and libical
// parsing the calendar file on its own.
#include "outlook/formoutlookselection.h"
#include "outlook/icalapi.h"
#include "outlook/icalreader.h"
#include "outlook/outlookimport.h"
#include "outlook/vcardreader.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace riz;

namespace {

TDateTime Now()
{
    return EncodeDateTime({2026, 6, 1, 10, 0, 0, 0});
}

std::string WriteTemp(const char* name, const std::string& text)
{
    char pattern[] = "/tmp/riz-bench-import-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// 5,000 cards as a desktop exports them: version 3.0, a folded line, umlauts, several numbers
// and addresses, a birthday on most.
const std::string& VCardFile()
{
    static const std::string path = [] {
        std::string text;
        for (int i = 0; i < 5000; ++i) {
            const std::string n = std::to_string(i);
            text += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
            text += "N:Müller-" + n + ";Jürgen;;;\r\nFN:Jürgen Müller-" + n + "\r\n";
            text += "ORG:Beispiel GmbH\\, Abteilung " + n + "\r\n";
            text += "EMAIL;TYPE=INTERNET,HOME:juergen." + n + "@example.de\r\n";
            text += "TEL;TYPE=CELL:+49 170 " + n + "\r\nTEL;TYPE=HOME:030 " + n + "\r\n";
            text += "TEL;TYPE=WORK,VOICE:089 " + n + "\r\n";
            text += "ADR;TYPE=HOME:;;Hauptstraße " + n + ";Berlin;;10115;Deutschland\r\n";
            text += "NOTE:Eine Notiz, die über mehr als eine Zeile geht und deshalb gefalte\r\n t "
                    "wird.\r\n";
            if (i % 4 != 0)
                text += "BDAY:19" + std::to_string(50 + i % 50) + "-0" + std::to_string(1 + i % 9) +
                        "-1" + std::to_string(i % 9) + "\r\n";
            text += "END:VCARD\r\n";
        }
        return WriteTemp("kontakte.vcf", text);
    }();
    return path;
}

// 10,000 events in the coming months with a time zone, most with an alarm.
const std::string& CalendarFile()
{
    static const std::string path = [] {
        std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//DE\r\n";
        char line[128];
        for (int i = 0; i < 10000; ++i) {
            text += "BEGIN:VEVENT\r\nUID:ev-" + std::to_string(i) + "@bench\r\n";
            std::snprintf(line, sizeof line,
                          "DTSTART;TZID=Europe/Berlin:2026%02d%02dT%02d%02d00\r\n", 7 + i % 5,
                          1 + i % 28, 8 + i % 10, (i * 7) % 60);
            text += line;
            std::snprintf(line, sizeof line, "DTEND;TZID=Europe/Berlin:2026%02d%02dT%02d%02d00\r\n",
                          7 + i % 5, 1 + i % 28, 9 + i % 10, (i * 7) % 60);
            text += line;
            text += "SUMMARY:Termin Nummer " + std::to_string(i) + " im Büro\r\n";
            if (i % 3 != 0)
                text += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-PT15M\r\n"
                        "END:VALARM\r\n";
            text += "END:VEVENT\r\n";
        }
        text += "END:VCALENDAR\r\n";
        return WriteTemp("termine.ics", text);
    }();
    return path;
}

void LineSplit(benchmark::State& state, const std::string& path)
{
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
        benchmark::DoNotOptimize(lines.data());
    }
}

std::vector<TFoundContact> ReadContacts()
{
    TVCardFileSource source(VCardFile());
    source.Open();
    std::vector<TFoundContact> rows;
    rows.reserve(static_cast<std::size_t>(source.Count()));
    for (int i = 0; i < source.Count(); ++i)
        rows.push_back(FoundContactOf(source.Item(i).Contact, Now()));
    return rows;
}

void BM_VCard5000_ReadAndFillSelection(benchmark::State& state)
{
    for (auto _ : state) {
        TContactSelection selection;
        selection.Left = ReadContacts();
        selection.SortLeft();
        benchmark::DoNotOptimize(selection.Left.data());
    }
}
BENCHMARK(BM_VCard5000_ReadAndFillSelection)->Unit(benchmark::kMillisecond);

void BM_VCard5000_Anchor_LineSplit(benchmark::State& state)
{
    LineSplit(state, VCardFile());
}
BENCHMARK(BM_VCard5000_Anchor_LineSplit)->Unit(benchmark::kMillisecond);

void BM_ICal10000_ReadAndFillSelection(benchmark::State& state)
{
    for (auto _ : state) {
        TICalendarSource source(CalendarFile(), Now());
        source.Open();
        TCalendarSelection selection;
        for (int i = 0; i < source.Count(); ++i) {
            TFoundAppointment row;
            if (FoundAppointmentOf(source.Item(i).Appointment, Now(), row))
                selection.Left.push_back(std::move(row));
        }
        selection.SortLeft();
        if (selection.Left.size() != 10000)
            state.SkipWithError("not every event was listed");
        benchmark::DoNotOptimize(selection.Left.data());
    }
}
BENCHMARK(BM_ICal10000_ReadAndFillSelection)->Unit(benchmark::kMillisecond);

// The reader alone: the file opened and every item read, without the rows' texts and sort.
void BM_ICal10000_ReadOnly(benchmark::State& state)
{
    for (auto _ : state) {
        TICalendarSource source(CalendarFile(), Now());
        source.Open();
        double sum = 0;
        for (int i = 0; i < source.Count(); ++i)
            sum += source.Item(i).Appointment.Start;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ICal10000_ReadOnly)->Unit(benchmark::kMillisecond);

// libical alone: the file parsed into its component tree and freed, without anything of ours
// (libical as the reader loads it).
void BM_ICal10000_LibicalParseOnly(benchmark::State& state)
{
    std::ifstream in(CalendarFile(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const TIcalApi* ical = IcalApi();
    if (!ical) {
        state.SkipWithError("libical cannot be loaded");
        return;
    }
    for (auto _ : state) {
        icalcomponent* root = ical->icalparser_parse_string(text.c_str());
        benchmark::DoNotOptimize(root);
        ical->icalcomponent_free(root);
    }
}
BENCHMARK(BM_ICal10000_LibicalParseOnly)->Unit(benchmark::kMillisecond);

void BM_ICal10000_Anchor_LineSplit(benchmark::State& state)
{
    LineSplit(state, CalendarFile());
}
BENCHMARK(BM_ICal10000_Anchor_LineSplit)->Unit(benchmark::kMillisecond);

// The contacts dialog made with the 5,000 rows: both lists filled (offscreen widgets).
void BM_VCard5000_ContactsDialogWidgets(benchmark::State& state)
{
    const std::vector<TFoundContact> rows = ReadContacts();
    for (auto _ : state) {
        TFormOutlookContacts dialog(rows);
        benchmark::DoNotOptimize(&dialog);
    }
}
BENCHMARK(BM_VCard5000_ContactsDialogWidgets)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "Europe/Berlin");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
