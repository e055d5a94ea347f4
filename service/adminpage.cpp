/*
 * Builds the admin page as one HTML string: a fixed head with styles, one table per database
 * query, then a table of the listener's connection counters. Section runs a query and converts
 * each column according to a kind letter: 'd' for a date, 'c' for credits, 'b' for yes or no, and
 * anything else for text. Html is the fallback for every cell. Stored texts pass through Html, so
 * any markup in them shows as plain text. Titles and headers are written as given and may carry
 * HTML entities.
 */
#include "service/httpserver.h"

#include <cmath>
#include <cstdio>

namespace riz::service {
namespace {

// Stored texts are Windows-1252; the page is UTF-8 and escapes markup.
std::string Html(const std::string& text)
{
    // Bytes below 0x80 are copied unchanged. Bytes from 0xA0 to 0xFF become two UTF-8 bytes with
    // the same code point. Bytes 0x80 to 0x9F, where Windows-1252 differs from Latin-1, are shown
    // as "?".
    std::string out;
    for (unsigned char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        // Line feeds become line-break tags and carriage returns are dropped, so CR LF yields a
        // single break.
        case '\n':
            out += "<br>";
            break;
        case '\r':
            break;
        default:
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else if (c >= 0xA0) {
                // Example: 0xE4 gives 0xC0|3 = 0xC3, then 0x80|0x24 = 0xA4, which is the UTF-8
                // pair for the same character.
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                out += "?";
            }
        }
    }
    return out;
}

// The value counts days since 1899-12-30, with the time of day as the fraction. A value of 0 means
// no date and is shown as empty text.
std::string DateText(double value)
{
    if (value == 0)
        return "";
    const long long days = static_cast<long long>(std::floor(value));
    // Example: 25569.5 gives days 25569 and secs 43200. Then unixDays is 0 and t is 43200, shown
    // as "1970-01-01 12:00:00". A fraction that rounds to 86400 seconds lands on the next
    // midnight.
    const int secs = static_cast<int>(std::round((value - std::floor(value)) * 86400));
    // 1899-12-30 is day 0; 25569 is 1970-01-01.
    const long long unixDays = days - 25569;
    const time_t t = static_cast<time_t>(unixDays * 86400 + secs);
    std::tm tm{};
    // gmtime_r shows the stored value without shifting it into the server's local time zone.
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// Credits are kept in tenths: 123 gives "12.3" and 5 gives "0.5".
std::string Credits(int tenths)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d.%d", tenths / 10, std::abs(tenths % 10));
    return buf;
}

// The kinds list, not headers, decides how many columns are read, one per letter. A typed read
// that throws EServiceDbError leaves the escaped display text in the cell. Errors from Prepare or
// Step are not caught here and go to the caller.
void Section(std::string& page, TServiceDb& db, const std::string& title,
             const std::vector<std::string>& headers, const std::string& sql,
             const std::vector<char>& kinds)
{
    page += "<h2>" + title + "</h2><table><tr>";
    for (const auto& h : headers)
        page += "<th>" + h + "</th>";
    page += "</tr>";
    auto st = db.Prepare(sql);
    while (st.Step()) {
        page += "<tr>";
        for (size_t i = 0; i < kinds.size(); ++i) {
            // The page shows what is stored, damaged values included, as they stand.
            const int column = static_cast<int>(i);
            // Set before the typed conversion, so this text stands whenever that conversion
            // throws.
            std::string cell = Html(st.Display(column));
            try {
                switch (kinds[i]) {
                case 'd':
                    cell = DateText(st.Date(column));
                    break;
                case 'c':
                    cell = Credits(st.Int(column));
                    break;
                case 'b':
                    cell = st.Int(column) ? "ja" : "nein";
                    break;
                default:
                    break;
                }
            } catch (const EServiceDbError&) {
            }
            page += "<td>" + cell + "</td>";
        }
        page += "</tr>";
    }
    page += "</table>";
}

} // namespace

std::string AdminPage(TServiceCore& core, const THttpListener::TStats& connections)
{
    std::string page =
        "<!DOCTYPE html><html lang=\"de\"><head><meta charset=\"utf-8\"><title>riz-service "
        "admin</title><style>body{font-family:sans-serif;font-size:10pt}table{border-collapse:"
        "collapse;margin-bottom:1em}td,th{border:1px solid #aaa;padding:2px 6px;text-align:left;"
        "vertical-align:top}</style></head><body><h1>riz-service</h1>";
    // All queries run inside one WithDb call, so they share one access to the database. The
    // connection counters below need no database.
    core.WithDb([&](TServiceDb& db) {
        Section(page, db, "Kunden", {"ID", "E-Mail", "Name", "Best&auml;tigt", "Credits", "Handy"},
                "SELECT id, email, first_name || ' ' || last_name, confirmed, credits, cell_phone "
                "FROM customers ORDER BY id",
                {'t', 't', 't', 'b', 'c', 't'});
        Section(page, db, "Postausgang (letzte 200)", {"Zeit", "An", "Betreff", "Code", "Text"},
                "SELECT created, recipient, subject, code, body FROM outbox ORDER BY id DESC "
                "LIMIT 200",
                {'d', 't', 't', 't', 't'});
        Section(page, db, "Handys (letzte 200)", {"Zeit", "Nummer", "Absender", "Art", "Text"},
                "SELECT delivered, number, sender, kind, text FROM phone_inbox ORDER BY id DESC "
                "LIMIT 200",
                {'d', 't', 't', 't', 't'});
        Section(page, db, "Geplante SMS", {"Queue-ID", "Kunde", "An", "Zeit", "Text"},
                "SELECT queue_id, customer_id, receiver, send_at, text FROM messages "
                "WHERE delivered = 0 AND deleted = 0 ORDER BY send_at",
                {'t', 't', 't', 'd', 't'});
        Section(page, db, "Stornierte SMS (letzte 200)",
                {"Queue-ID", "Kunde", "An", "Zeit", "Text"},
                "SELECT queue_id, customer_id, receiver, send_at, text FROM messages "
                "WHERE delivered = 0 AND deleted = 1 ORDER BY queue_id DESC LIMIT 200",
                {'t', 't', 't', 'd', 't'});
        Section(page, db, "Anfragen (letzte 100)", {"Zeit", "Anfrage", "E-Mail", "rslt", "Fehler"},
                "SELECT at, name, email, rslt, error FROM request_log ORDER BY id DESC LIMIT 100",
                {'d', 't', 't', 't', 't'});
        // Within each option, unused codes come first, because false for "used_by IS NOT NULL"
        // sorts before true. COALESCE shows the redeemer as empty for unused codes.
        Section(page, db, "Code-Pool (0190)", {"Code", "Zahlungsart", "Eingel&ouml;st von"},
                "SELECT code, option, COALESCE(used_by, '') FROM code_pool ORDER BY option, "
                "used_by IS NOT NULL, code",
                {'t', 't', 't'});
    });
    page += "<h2>Verbindungen</h2><table><tr><th>offen</th><th>angenommen</th><th>ohne "
            "Deskriptor</th><th>abgewiesen</th><th>verdr&auml;ngt</th><th>Zeit &uuml;berschritten"
            "</th></tr><tr>";
    // Counters are printed in the same order as the header cells above, so both lists must change
    // together.
    for (const std::uint64_t n :
         {connections.Open, connections.Accepted, connections.AcceptFailures, connections.Shed,
          connections.Evicted, connections.TimedOut})
        page += "<td>" + std::to_string(n) + "</td>";
    page += "</tr></table></body></html>\n";
    return page;
}

} // namespace riz::service
