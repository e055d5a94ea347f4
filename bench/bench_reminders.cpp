// The reminder page's refresh against a large profile: the birthday list of an address book of
// 5,000 contacts beside one pass over the same contacts' names, the event list of 1,000 events
// beside one pass copying their descriptions, and the page's form filling its two lists
// (offscreen) after the address book changed.
#include "bench/benchprogram.h"
#include "data/appparam.h"
#include "data/datacollection.h"
#include "data/datamoduleaddresses.h"
#include "data/datamodulecust.h"
#include "data/datamodulereminder.h"
#include "data/datamodules.h"
#include "organizer/formreminderpage.h"
#include "organizer/reminderevents.h"
#include "organizer/reminderpage.h"
#include "platform/clock.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

using namespace riz;

namespace {

// Folders, parameters and data modules of a program folder of its own, with a profile, 5,000
// contacts with birthdays all through the year and 1,000 events in the coming weeks.
struct TProgram : bench::TBenchProgram
{
    TProgram() : TBenchProgram("reminders", "lena@example.de")
    {
        TClientDataSet& c = DataModuleCust->CDSCustomer;
        c.Edit();
        c.FieldByName("REMIND_BIRTHDAYS").SetAsBoolean(true);
        c.Post();
        Clock::SetNow(EncodeDate(2026, 3, 1) + 0.5);
        TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
        for (int i = 0; i < 5000; ++i) {
            book.Append();
            book.FieldByName("NAME").SetAsString("Kontakt " + std::to_string(i));
            book.FieldByName("BIRTHDAY").SetAsDateTime(EncodeDate(1950 + i % 50, 1, 1) + i % 365);
            book.Post();
        }
        for (int i = 0; i < 1000; ++i) {
            TEventValues event;
            event.When = Clock::Now() + 1 + i * 0.037;
            event.Description = "Termin Nummer " + std::to_string(i);
            event.RemindBefore = 15.0 / 1440;
            AddEvent(event);
        }
    }
};

TProgram& Program()
{
    static TProgram program;
    return program;
}

void BM_BirthdayRows5000(benchmark::State& state)
{
    Program();
    for (auto _ : state)
        benchmark::DoNotOptimize(BirthdayRows(Clock::Today()));
}
BENCHMARK(BM_BirthdayRows5000)->Unit(benchmark::kMicrosecond);

void BM_Anchor_NamePass5000(benchmark::State& state)
{
    Program();
    const TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
    const int name = book.FindField("NAME");
    for (auto _ : state) {
        std::vector<std::string> names;
        names.reserve(static_cast<std::size_t>(book.RecordCount()));
        for (int i = 0; i < book.RecordCount(); ++i)
            names.push_back(std::get<std::string>(book.VisibleRow(i).Values[name]));
        benchmark::DoNotOptimize(names);
    }
}
BENCHMARK(BM_Anchor_NamePass5000)->Unit(benchmark::kMicrosecond);

void BM_RefreshEventList1000(benchmark::State& state)
{
    Program();
    TReminderPage page;
    for (auto _ : state) {
        page.RefreshEventList();
        benchmark::DoNotOptimize(page.Events);
    }
    state.counters["events"] = static_cast<double>(page.Events.size());
}
BENCHMARK(BM_RefreshEventList1000)->Unit(benchmark::kMicrosecond);

void BM_Anchor_DescriptionPass1000(benchmark::State& state)
{
    Program();
    const TClientDataSet& events = DataModuleReminder->CDSReminder;
    const int description = events.FindField("DESCRIPTION");
    for (auto _ : state) {
        std::vector<std::string> texts;
        texts.reserve(static_cast<std::size_t>(events.RecordCount()));
        for (int i = 0; i < events.RecordCount(); ++i)
            texts.push_back(std::get<std::string>(events.VisibleRow(i).Values[description]));
        benchmark::DoNotOptimize(texts);
    }
}
BENCHMARK(BM_Anchor_DescriptionPass1000)->Unit(benchmark::kMicrosecond);

// The form after a change of the address book: the birthdays read and both lists refilled (a
// birthday moved, so the list differs each time), as the SMS page's refresh does it.
void BM_FormRefresh5000Birthdays1000Events(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "bench_reminders";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    Program();
    TFormReminderPage form;
    TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        book.First();
        book.Edit();
        book.FieldByName("BIRTHDAY").SetAsDateTime(EncodeDate(1980, 1, 1) + ++round % 365);
        book.Post();
        state.ResumeTiming();
        form.RefreshEventList();
        form.FillBirthdayList();
    }
}
BENCHMARK(BM_FormRefresh5000Birthdays1000Events)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
