/*
 * Turns the rows of CDSCreditChanges into display lines: StatementLines reads each row's change,
 * reason and date, can keep only a date interval, and lets CreditChangeReason swap known reason
 * codes for loaded texts.
 */
#include "account/creditstatement.h"

#include "data/credits.h"
#include "data/datamodulesms.h"
#include "data/valueconv.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace riz {

std::string CreditChangeReason(const std::string& reason)
{
    static const struct
    {
        const char* Reason;
        int Id;
    } kReasons[] = {{"sms", 51811},         {"sms sent", 51811},  {"logo", 51820},
                    {"sound", 51821},       {"event", 51818},     {"birthday", 51819},
                    {"<welcome>", 51812},   {"<free-50>", 51813}, {"<0190-50>", 51814},
                    {"<0190-200>", 51815},  {"<cc>", 51816},      {"<cc2>", 51816},
                    {"<recommend>", 51817}, {"pre-wire", 51822},  {"bank-wire", 51822}};
    // Lower-casing first lets a stored "SMS" or "<Welcome>" match the table; several codes share
    // one text, as "sms" and "sms sent" do.
    const std::string lower = AnsiLowerCase(reason);
    for (const auto& r : kReasons)
        if (lower == r.Reason)
            return LoadStr(r.Id);
    return reason;
}

std::vector<TStatementLine> StatementLines(bool all, TDateTime from, TDateTime to)
{
    std::vector<TStatementLine> lines;
    const TClientDataSet& t = DataModuleSMS->CDSCreditChanges;
    const int change = t.FindField("CHANGE");
    const int reason = t.FindField("REASON");
    const int date = t.FindField("DATE");
    for (const auto& row : t.Rows()) {
        const TDateTime when = ValueToFloat(row->Values[date]);
        // Both bounds are kept: a row dated exactly at from or at to is listed.
        if (!all && (when < from || when > to))
            continue;
        const int tenths = ValueToInt(row->Values[change]);
        TStatementLine line;
        // Only a positive change gets the "+"; a zero change gets no sign.
        line.Change = (tenths > 0 ? "+" : "") + FormatCredits(tenths);
        line.Reason = CreditChangeReason(ValueToString(row->Values[reason], TFieldType::String));
        line.Date = FormatShortDate(when);
        line.Time = FormatLongTime(when);
        lines.push_back(line);
    }
    return lines;
}

} // namespace riz
