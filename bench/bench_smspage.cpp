// Typing into a long message: one MMessageChange on a text of 1,600 characters with line
// breaks and "SMS formatieren" on, beside its anchor, QString::length of the same text. Also
// what a key press costs the form around it (the field's text taken over into the page's form
// and the counters computed), and counting the receivers of a field against an address book of
// 5,000 contacts in 200 lists beside one pass over the same contacts' names.
#include "bench/benchprogram.h"
#include "data/appparam.h"
#include "data/datacollection.h"
#include "data/datamoduleaddresses.h"
#include "data/datamodulecust.h"
#include "data/datamodules.h"
#include "platform/text.h"
#include "sms/smspage.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <memory>
#include <string>

using namespace riz;

namespace {

// 1,600 characters: words of 3 to 9 letters, a line break after every 80 characters or so.
std::string LongMessage()
{
    std::string text;
    int word = 0;
    int line = 0;
    while (text.size() < 1600) {
        const int length = 3 + word++ % 7;
        text.append(static_cast<std::size_t>(length), static_cast<char>('a' + word % 26));
        line += length + 1;
        if (line > 80) {
            text += "\r\n";
            line = 0;
        } else {
            text += ' ';
        }
    }
    text.resize(1600);
    return text;
}

bench::TBenchProgram& Program()
{
    static bench::TBenchProgram program("sms", "lena@example.de");
    return program;
}

void BM_MMessageChange1600(benchmark::State& state)
{
    Program();
    TSMSPage page;
    page.CBDontCutLastWord.Checked = true;
    page.MMessage.Text = LongMessage();
    for (auto _ : state) {
        page.MMessageChange();
        benchmark::DoNotOptimize(page.PartCount);
    }
    state.counters["parts"] = page.PartCount;
}
BENCHMARK(BM_MMessageChange1600)->Unit(benchmark::kMicrosecond);

void BM_Anchor_QStringLength1600(benchmark::State& state)
{
    const QString text = ToQString(LongMessage());
    for (auto _ : state)
        benchmark::DoNotOptimize(text.length());
}
BENCHMARK(BM_Anchor_QStringLength1600)->Unit(benchmark::kNanosecond);

// A key press: the field's text in the page's form (CR LF, Windows-1252), then the counters.
void BM_KeyPress1600(benchmark::State& state)
{
    Program();
    TSMSPage page;
    QString field = ToQString(LongMessage());
    field.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (auto _ : state) {
        QString text = field;
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        page.MessageEdited(FromQString(text));
        benchmark::DoNotOptimize(page.PartCount);
    }
}
BENCHMARK(BM_KeyPress1600)->Unit(benchmark::kMicrosecond);

void FillAddressBook()
{
    TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
    if (book.RecordCount() > 0)
        return;
    for (int i = 0; i < 5000; ++i) {
        book.Append();
        book.FieldByName("NAME").SetAsString("Kontakt " + std::to_string(i));
        book.FieldByName("CELL_PHONE").SetAsString("0171 " + std::to_string(1000000 + i));
        book.FieldByName("DISTRIBUTION_LIST")
            .SetAsString("Liste " + std::to_string(i % 200) + ";Liste " +
                         std::to_string((i * 7) % 200) + ";");
        book.Post();
    }
}

void BM_CountReceivers5000(benchmark::State& state)
{
    Program();
    FillAddressBook();
    const std::string field = "Liste 3; Kontakt 17; 0160 1234567; Liste 150; Kontakt 4999";
    for (auto _ : state)
        benchmark::DoNotOptimize(CountReceivers(field));
    state.counters["receivers"] = CountReceivers(field);
}
BENCHMARK(BM_CountReceivers5000)->Unit(benchmark::kMicrosecond);

void BM_Anchor_NamePass5000(benchmark::State& state)
{
    Program();
    FillAddressBook();
    const TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
    const int name = book.FindField("NAME");
    for (auto _ : state) {
        std::size_t total = 0;
        for (int i = 0; i < book.RecordCount(); ++i)
            total += AnsiLowerCase(std::get<std::string>(book.VisibleRow(i).Values[name])).size();
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_Anchor_NamePass5000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
