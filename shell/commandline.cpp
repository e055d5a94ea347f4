#include "shell/commandline.h"

#include "data/phonenumber.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/instancechannel.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "shell/clistandalone.h"
#include "sms/smspage.h"
#include "widgets/desktopidentity.h"
#include "widgets/windowactivation.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QTime>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>

namespace riz {

namespace {

// Texts of the string table are Windows-1252; a terminal wants UTF-8.
std::string Text(int id)
{
    return Cp1252ToUtf8(LoadStr(id));
}

int PrintVersion(std::ostream& out)
{
    out << "riz-avivaze " << Text(50001) << "\n";
    out << Format(Text(51911), ProgramFolder()) << "\n";
    const std::string table = StringTableFile();
    out << Format(Text(51912), table.empty() ? Text(51913) : table) << "\n";
    // The name the desktop knows the program by (its desktop entry, icon and window id).
    out << Format(Text(52181), std::string(kApplicationId)) << "\n";
    return 0;
}

bool IsCommand(const std::string& word)
{
    return word == "send" || word == "export-contacts" || word == "import-contacts" ||
           word == "export-history";
}

// "YYYY-MM-DD HH:MM" as a date-time; false when it is none.
bool ParseLater(const std::string& text, TDateTime& out)
{
    const QDateTime value =
        QDateTime::fromString(QString::fromStdString(text), QStringLiteral("yyyy-MM-dd HH:mm"));
    if (!value.isValid())
        return false;
    out = FromQDateTime(value);
    return true;
}

std::string Absolute(const std::string& file)
{
    return QFileInfo(QString::fromStdString(file)).absoluteFilePath().toStdString();
}

// How long a command waits for the running program's answer: the program first waits up to a
// minute for a dialog to close, then sends, which with a slow or failing connection takes
// minutes.
constexpr int kProgramAnswerMs = 15 * 60 * 1000;

// The receivers of one command: tens of thousands of numbers, and well within what the running
// program takes in one request (TInstanceServer::kMaxRequest).
constexpr std::size_t kMaxReceiverField = 512 * 1024;

// The running program does the work when there is one (so that two processes never write the
// same tables and its windows show the result); else this process does it alone.
TCliResult RunCli(const TCliRequest& request)
{
    // The running program may bring its window to the front with the desktop's permission,
    // which this command's launcher gave it.
    TCliRequest handed = request;
    handed.ActivationToken = TakeEnvironmentActivationToken();
    std::string answer;
    switch (AskInstance(ProgramFolder(), "cli\t" + handed.ToJson(), answer, kProgramAnswerMs)) {
    case TInstanceReply::NoProgram:
        return RunCliAlone(request);
    case TInstanceReply::NoAnswer: {
        TCliResult unknown;
        unknown.Exit = ceError;
        unknown.Message = Text(51984);
        return unknown;
    }
    case TInstanceReply::Answered:
        break;
    }
    TCliResult result;
    if (answer.rfind("ok\t", 0) == 0 && TCliResult::FromJson(answer.substr(3), result))
        return result;
    // An older program, or one that could not read the request.
    result.Exit = ceError;
    result.Message = Format(Text(51996), answer.substr(answer.find('\t') + 1));
    result.ViaProgram = true;
    return result;
}

// The text as Windows-1252 will carry it (FitToCp1252), again as UTF-8; what was replaced or
// dropped is added to `notes` as text `id` names it.
std::string FitForTheService(const std::string& utf8, int id, std::vector<std::string>& notes)
{
    const TCp1252Fit fit = FitUtf8ToCp1252(utf8);
    if (fit.Changes.empty())
        return utf8;
    constexpr size_t kNamedAtMost = 20;
    std::string list;
    for (size_t i = 0; i < fit.Changes.size() && i <= kNamedAtMost; ++i) {
        const TCp1252Change& c = fit.Changes[i];
        list += i == 0 ? "" : ", ";
        if (i == kNamedAtMost)
            list += "\xE2\x80\xA6"; // …
        else if (c.To.empty())
            list += Format(Text(52133), c.From.toStdString());
        else
            list += Format(Text(52132), c.From.toStdString(), Cp1252ToUtf8(c.To));
    }
    notes.push_back(Format(Text(id), list));
    return Cp1252ToUtf8(fit.Text);
}

} // namespace

TParsedCommand ParseCommand(const std::vector<std::string>& args, std::istream& in)
{
    TParsedCommand p;
    TCliRequest& r = p.Request;
    auto fail = [&p](const std::string& reason) {
        p.Error = reason;
        return p;
    };
    if (args.empty())
        return fail(Text(51979));
    r.Command = args[0];
    std::vector<std::string> positional;
    bool sendQueue = false, balance = false, allowQuestionMarks = false;
    std::vector<std::string> sendOnly; // options that only a send takes, to refuse elsewhere
    bool optionsEnd = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        if (optionsEnd || a.empty() || a[0] != '-' || a == "-") {
            positional.push_back(a);
        } else if (a == "--") {
            optionsEnd = true;
        } else if (a == "--help" || a == "-h") {
            p.Help = true;
        } else if (a == "--json") {
            p.Json = true;
        } else if (a == "--profile") {
            if (!value(r.Profile))
                return fail(Format(Text(51973), a));
        } else if (a == "-t" || a == "--to") {
            if (!value(r.To))
                return fail(Format(Text(51973), a));
            sendOnly.push_back(a);
        } else if (a == "--later") {
            if (!value(r.Later))
                return fail(Format(Text(51973), a));
            sendOnly.push_back(a);
        } else if (a == "--free" || a == "--no-whole-words" || a == "--queue") {
            (a == "--free" ? r.Free : a == "--queue" ? r.Queue : r.NoWholeWords) = true;
            sendOnly.push_back(a);
        } else if (a == "--allow-question-marks") {
            allowQuestionMarks = true;
            sendOnly.push_back(a);
        } else if (a == "--send-queue" || a == "--balance") {
            (a == "--balance" ? balance : sendQueue) = true;
        } else if (a == "--format") {
            if (!value(r.Format))
                return fail(Format(Text(51973), a));
        } else if (a == "--folder") {
            if (!value(r.Folder))
                return fail(Format(Text(51973), a));
        } else if (a == "--replace") {
            r.Replace = true;
        } else {
            return fail(Format(Text(51972), a));
        }
    }
    if (p.Help)
        return p;

    if (r.Command == "send") {
        if (sendQueue || balance) {
            if (sendQueue && balance)
                return fail(Format(Text(51981), "--balance"));
            if (!sendOnly.empty())
                return fail(Format(Text(51981), sendOnly.front()));
            if (!positional.empty())
                return fail(Format(Text(51981), positional.front()));
            r.Command = balance ? "balance" : "send-queue";
            return p;
        }
        if (Trim(r.To).empty())
            return fail(Text(51974));
        if (!positional.empty() && !(positional.size() == 1 && positional[0] == "-")) {
            for (size_t i = 0; i < positional.size(); ++i)
                r.Text += (i ? " " : "") + positional[i];
        } else {
            r.Text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            // The line end that ends the input is not part of the message.
            if (!r.Text.empty() && r.Text.back() == '\n')
                r.Text.pop_back();
            if (!r.Text.empty() && r.Text.back() == '\r')
                r.Text.pop_back();
        }
        // A NUL byte would end the text where it stands: what follows would be lost unseen.
        if (r.Text.find('\0') != std::string::npos)
            return fail(Text(11800));
        // Letters that would arrive as "?": the window asks, the command cannot, so it refuses
        // them unless told to send them so.
        if (!allowQuestionMarks) {
            QStringList named;
            for (const QString& c : CharactersSentAsQuestionMarks(QString::fromUtf8(r.Text)))
                named << QChar(0x201E) + c + QChar(0x201C);
            if (!named.isEmpty())
                return fail(Format(Text(53143), named.join(QStringLiteral(", ")).toStdString()));
        }
        // Only Windows-1252 reaches the service: the text and the receivers go as the window
        // would send them, and the command says what it replaced.
        r.Text = FitForTheService(r.Text, 52130, p.Notes);
        r.To = FitForTheService(r.To, 52131, p.Notes);
        if (r.To.size() > kMaxReceiverField)
            return fail(Format(Text(11802), static_cast<int>(kMaxReceiverField / 1024)));
        // A number beginning with "00" would reach nobody as typed; the command names its "+"
        // form rather than sending to it or guessing.
        for (std::size_t start = 0; start <= r.To.size();) {
            const std::size_t end = std::min(r.To.find_first_of(";,", start), r.To.size());
            std::string plusForm;
            if (DoubleZeroNumber(r.To.substr(start, end - start), plusForm))
                return fail(
                    Cp1252ToUtf8(PlusFormRefusal(r.To.substr(start, end - start), plusForm)));
            start = end + 1;
        }
        // The checks of the window's "Senden", here so that the command answers the same alone
        // and through the running program (whose request has a size of its own).
        const std::string text = Utf8ToCp1252(r.Text);
        if (IsBlankMessage(text))
            return fail(Text(51975));
        if (const int length = static_cast<int>(RemoveLineBreaks(text).size());
            length > kMaxMessageChars)
            return fail(Format(Text(11801), length, kMaxMessageChars));
        if (!r.Later.empty()) {
            TDateTime when = 0;
            if (!ParseLater(r.Later, when))
                return fail(Format(Text(51976), r.Later));
            if (when <= Clock::Now())
                return fail(Format(Text(51977), r.Later));
        }
        return p;
    }

    if (!sendOnly.empty())
        return fail(Format(Text(51981), sendOnly.front()));
    if (sendQueue || balance)
        return fail(Format(Text(51981), sendQueue ? "--send-queue" : "--balance"));
    if (positional.size() != 1)
        return fail(positional.empty() ? Text(51979) : Format(Text(51981), positional[1]));
    r.File = Absolute(positional[0]);
    if (r.Command == "export-contacts") {
        if (r.Format.empty()) {
            const std::string suffix =
                QFileInfo(QString::fromStdString(r.File)).suffix().toLower().toStdString();
            r.Format = suffix == "vcf" || suffix == "vcard" ? "vcard" : suffix;
        }
        if (r.Format != "vcard" && r.Format != "csv")
            return fail(Format(Text(51980), r.Format, positional[0]));
    } else if (!r.Format.empty()) {
        return fail(Format(Text(51981), "--format"));
    }
    if (r.Command != "export-history" && !r.Folder.empty())
        return fail(Format(Text(51981), "--folder"));
    if (r.Command != "import-contacts" && r.Replace)
        return fail(Format(Text(51981), "--replace"));
    return p;
}

std::string FormatCliResult(const TCliResult& result)
{
    std::string text;
    for (const TCliReceiver& receiver : result.Receivers) {
        if (receiver.Code == -1)
            text += Format(Text(51982), receiver.Name, receiver.Number) + "\n";
        else
            text += Format(Text(51983), receiver.Name, receiver.Number, receiver.Text) + "\n";
    }
    if (!result.Message.empty())
        text += result.Message + "\n";
    for (const std::string& detail : result.Details)
        text += "  " + detail + "\n";
    return text;
}

std::optional<int> RunCommandLine(const std::vector<std::string>& args, std::istream& in,
                                  std::ostream& out, std::ostream& err)
{
    if (args.empty())
        return std::nullopt;
    if (args[0] == "--version")
        return PrintVersion(out);
    if (args[0] == "--help" || args[0] == "-h") {
        out << Text(51970) << "\n";
        return 0;
    }
    if (!IsCommand(args[0]))
        return std::nullopt;

    // What the program traces is not for the command's user (it would mix with the results on
    // the terminal); RIZ_AVIVAZE_DEBUG shows it.
    if (qEnvironmentVariableIsEmpty("RIZ_AVIVAZE_DEBUG"))
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        });
    // A command shows no window: the runner's dialog is drawn off screen, and a cron job
    // needs no display.
    std::unique_ptr<QApplication> app;
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "riz-avivaze";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
    }

    const TParsedCommand parsed = ParseCommand(args, in);
    for (const std::string& note : parsed.Notes)
        err << note << "\n";
    if (parsed.Help) {
        out << Text(51970) << "\n";
        return 0;
    }
    TCliResult result;
    if (!parsed.Error.empty()) {
        result.Exit = ceUsage;
        result.Message = Format(Text(51971), parsed.Error);
    } else {
        result = RunCli(parsed.Request);
    }
    if (parsed.Json)
        out << result.ToJson() << "\n";
    else
        (result.Exit == ceOk ? out : err) << FormatCliResult(result);
    return result.Exit;
}

} // namespace riz
