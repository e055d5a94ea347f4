// Developer aid: fills the address book of a program folder's only (or first) profile with
// generated contacts in distribution lists, for screenshots and trials with a large book.
//   riz-fill-addressbook PROGRAM_DIR [CONTACTS [LISTS]]      (defaults 5000 and 200)
// Run it while the program is not running; the program reads the file at its next start.
#include "data/addressbookindex.h"
#include "data/appparam.h"
#include "data/datacollection.h"
#include "data/datamoduleaddresses.h"
#include "data/datamodulecust.h"
#include "data/datamodules.h"
#include "platform/datetime.h"
#include "platform/text.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

using namespace riz;

// The DataCollection and AppParam globals point at locals of main. They are set before
// CreateDataModules and stay valid until DestroyDataModules, which runs before main returns.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM_DIR [CONTACTS [LISTS]]\n", argv[0]);
        return 2;
    }
    const std::string home = argv[1];
    // atoi gives 0 for text that is no number; with 0 or fewer contacts the loop writes nothing.
    const int contacts = argc > 2 ? std::atoi(argv[2]) : 5000;
    // With 0 lists no contact joins a list, and with 1 only the first of the two joins happens.
    const int lists = argc > 3 ? std::atoi(argv[3]) : 200;

    TDataCollection folders(home);
    DataCollection = &folders;
    TAppParam params(home);
    AppParam = &params;
    if (!params.bOneUserProfileFinished) {
        std::fprintf(stderr, "%s has no finished profile\n", home.c_str());
        return 1;
    }
    CreateDataModules(folders);
    OpenAllTables();
    TClientDataSet& customers = DataModuleCust->CDSCustomer;
    if (customers.IsEmpty()) {
        std::fprintf(stderr, "%s has no profile\n", home.c_str());
        return 1;
    }
    // Only the first customer is used. Logging in with its address makes the address book written
    // below that profile's book.
    customers.First();
    const std::string email = customers.FieldByName("EMAIL_ADDRESS").AsString();
    DataModuleCust->LoginCustomer(email);

    static const char* const first[] = {
        "Anna",     "Bernd",  "Carla",  "Dieter", "Eva",     "Frank", "Gabi",   "Hans",   "Ines",
        "Jörg",     "Karin",  "Lena",   "Martin", "Nina",    "Otto",  "Paula",  "Rolf",   "Sabine",
        "Tom",      "Uwe",    "Vera",   "Walter", "Yvonne",  "Zoë",   "Achim",  "Birgit", "Claus",
        "Doris",    "Egon",   "Frieda", "Günter", "Heike",   "Ingo",  "Jutta",  "Klaus",  "Lotte",
        "Manfred",  "Nadine", "Olaf",   "Petra",  "Rüdiger", "Silke", "Thomas", "Ulla",   "Volker",
        "Waltraud", "Xaver",  "Jana",   "Björn",  "Meike"};
    static const char* const last[] = {
        "Meier",      "Müller",   "Schmidt",   "Schneider", "Fischer", "Weber",      "Meyer",
        "Wagner",     "Becker",   "Schulz",    "Hoffmann",  "Koch",    "Richter",    "Klein",
        "Wolf",       "Schröder", "Neumann",   "Schwarz",   "Braun",   "Zimmermann", "Krüger",
        "Hartmann",   "Lange",    "Werner",    "Krause",    "Lehmann", "Köhler",     "Maier",
        "Herrmann",   "König",    "Walter",    "Mayer",     "Huber",   "Kaiser",     "Fuchs",
        "Peters",     "Lang",     "Scholz",    "Möller",    "Weiß",    "Jung",       "Hahn",
        "Schubert",   "Vogel",    "Friedrich", "Keller",    "Günther", "Frank",      "Berger",
        "Winkler",    "Roth",     "Beck",      "Lorenz",    "Baumann", "Franke",     "Albrecht",
        "Schuster",   "Simon",    "Ludwig",    "Böhm",      "Winter",  "Kraus",      "Martin",
        "Schumacher", "Krämer",   "Vogt",      "Stein",     "Jäger",   "Otto",       "Sommer",
        "Groß",       "Seidel",   "Heinrich",  "Brandt",    "Haas",    "Schreiber",  "Graf",
        "Schulte",    "Dietrich", "Ziegler",   "Kuhn",      "Kühn",    "Pohl",       "Engel",
        "Horn",       "Busch",    "Bergmann",  "Thomas",    "Voigt",   "Sauer",      "Arnold",
        "Wolff",      "Pfeiffer", "Meiners",   "Obermeier", "O'Brien", "Kaufmann",   "Heimann",
        "Meißner"};
    static const char* const named[] = {"Familie", "Freunde", "Arbeit", "Verein", "Nachbarn",
                                        "Chor",    "Sport",   "Schule", "Urlaub", "Kunden"};
    // Lists 0 to 9 take the fixed names, and from 10 on they are numbered from 1; for example 12
    // gives "Kurs 3".
    const auto listName = [](int i) {
        return i < 10 ? std::string(named[i]) : "Kurs " + std::to_string(i - 9);
    };

    TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
    for (int i = 0; i < contacts; ++i) {
        // The 50 first names cycle fastest, and the last name advances after each full cycle. The
        // 99 last names give 4950 distinct pairs, so with the default of 5000, i = 4950 wraps to
        // "Anna Meier" and gets round 1, which yields "Anna Meier 2".
        std::string name = std::string(first[i % std::size(first)]) + " " +
                           last[(i / std::size(first)) % std::size(last)];
        // Each first name with each last name once, then again with a number.
        if (const std::size_t round = i / (std::size(first) * std::size(last)); round > 0)
            name += " " + std::to_string(round + 1);
        book.Append();
        // Names and list texts are converted with Utf8ToCp1252 before they are stored, because the
        // source strings carry umlauts in UTF-8.
        book.FieldByName("NAME").SetAsString(Utf8ToCp1252(name));
        // The fields are varied so the book has gaps: every third contact has no e-mail, every
        // tenth no mobile number, and only every fourth and every fifth have a home or a work
        // number.
        if (i % 3 != 2)
            book.FieldByName("EMAIL_ADDRESS")
                .SetAsString("kontakt" + std::to_string(i) + "@example.de");
        if (i % 10 != 9)
            book.FieldByName("CELL_PHONE").SetAsString("0171 " + std::to_string(2000000 + i * 7));
        if (i % 4 == 0)
            book.FieldByName("HOME_PHONE").SetAsString("030 " + std::to_string(3000000 + i));
        if (i % 5 == 0)
            book.FieldByName("WORK_PHONE").SetAsString("089 " + std::to_string(4000000 + i));
        // Every third contact tries a birthday, and every ninth passes year 9999 to
        // EncodeBirthday. The field is set only when EncodeBirthday succeeds. Days stay in 1 to
        // 28, so every month is valid; i = 3 gives 4 April 1943.
        TDateTime birthday = 0;
        if (i % 3 == 0 &&
            EncodeBirthday(i % 9 == 0 ? 9999 : 1940 + i % 60, 1 + i % 12, 1 + i % 28, birthday))
            book.FieldByName("BIRTHDAY").SetAsDateTime(birthday);
        std::string memberOf;
        // Every fourth contact skips the first list, and even ones join a second list. For example
        // i = 0 with 200 lists joins "Familie" and then "Verein", since (0 * 7 + 3) % 200 = 3.
        if (lists > 0 && i % 4 != 3)
            memberOf = ListTextWithGroup(memberOf, listName(i % lists));
        if (lists > 1 && i % 2 == 0)
            memberOf = ListTextWithGroup(memberOf, listName((i * 7 + 3) % lists));
        book.FieldByName("DISTRIBUTION_LIST").SetAsString(Utf8ToCp1252(memberOf));
        book.Post();
    }
    // The appended records are committed once, after the loop, and only then written for the
    // program to read at its next start.
    DataModuleAddresses->CommitAddressBook();
    std::printf("%d contacts for %s\n", book.RecordCount(), email.c_str());
    DestroyDataModules();
    return 0;
}
