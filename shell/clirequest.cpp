/*
 * Turns command requests and their results into compact JSON and back, so a request can travel to
 * the running program over its local socket and the result can return. Each ToJson writes the
 * fields into one object; each FromJson parses with the shared Parse helper, checks one required
 * key, resets the output to defaults and reads every key. A missing key then reads as an empty
 * string or false. Strings pass between std::string and QString as UTF-8.
 */
#include "shell/clirequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace riz {

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string S(const QJsonValue& value)
{
    return value.toString().toStdString();
}

std::string Compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// Fails on a syntax error and also when the top level is an array or scalar; out is left untouched
// then.
bool Parse(const std::string& json, QJsonObject& out)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    out = doc.object();
    return true;
}

} // namespace

// Any code without its own case, ceError (1) or an unknown value such as 7, gives "error".
const char* CliStatusWord(int exit)
{
    switch (exit) {
    case ceOk:
        return "ok";
    case cePartly:
        return "partly-refused";
    case ceReceivers:
        return "receivers";
    case ceCredits:
        return "credits";
    case ceLogin:
        return "login";
    case ceConnection:
        return "connection";
    case ceUsage:
        return "usage";
    default:
        return "error";
    }
}

std::string TCliRequest::ToJson() const
{
    return Compact({{"command", Q(Command)},
                    {"profile", Q(Profile)},
                    {"to", Q(To)},
                    {"text", Q(Text)},
                    {"later", Q(Later)},
                    {"free", Free},
                    {"noWholeWords", NoWholeWords},
                    {"queue", Queue},
                    {"file", Q(File)},
                    {"format", Q(Format)},
                    {"folder", Q(Folder)},
                    {"replace", Replace},
                    {"activationToken", Q(ActivationToken)}});
}

bool TCliRequest::FromJson(const std::string& json, TCliRequest& out)
{
    QJsonObject o;
    // Only a string "command" marks the text as a request; every other key may be absent.
    if (!Parse(json, o) || !o.value("command").isString())
        return false;
    // Resetting first keeps a reused out from carrying fields of an earlier request into this one.
    out = {};
    out.Command = S(o.value("command"));
    out.Profile = S(o.value("profile"));
    out.To = S(o.value("to"));
    out.Text = S(o.value("text"));
    out.Later = S(o.value("later"));
    out.Free = o.value("free").toBool();
    out.NoWholeWords = o.value("noWholeWords").toBool();
    out.Queue = o.value("queue").toBool();
    out.File = S(o.value("file"));
    out.Format = S(o.value("format"));
    out.Folder = S(o.value("folder"));
    out.Replace = o.value("replace").toBool();
    out.ActivationToken = S(o.value("activationToken"));
    return true;
}

std::string TCliResult::ToJson() const
{
    QJsonArray details;
    for (const std::string& d : Details)
        details.append(Q(d));
    QJsonArray receivers;
    for (const TCliReceiver& r : Receivers)
        receivers.append(QJsonObject{{"name", Q(r.Name)},
                                     {"number", Q(r.Number)},
                                     {"sent", r.Code == -1},
                                     {"code", r.Code},
                                     {"text", Q(r.Text)}});
    QJsonObject o{{"status", CliStatusWord(Exit)}, {"exit", Exit},
                  {"message", Q(Message)},         {"details", details},
                  {"receivers", receivers},        {"viaProgram", ViaProgram}};
    // Balance and count are written only when set, so a reader sees them only for commands that
    // produce them.
    if (!Balance.empty())
        o.insert("balance", Q(Balance));
    if (Count >= 0)
        o.insert("count", Count);
    return Compact(o);
}

bool TCliResult::FromJson(const std::string& json, TCliResult& out)
{
    QJsonObject o;
    if (!Parse(json, o) || !o.value("exit").isDouble())
        return false;
    out = {};
    out.Exit = o.value("exit").toInt();
    out.Message = S(o.value("message"));
    for (const QJsonValue& d : o.value("details").toArray())
        out.Details.push_back(S(d));
    for (const QJsonValue& v : o.value("receivers").toArray()) {
        const QJsonObject r = v.toObject();
        // A receiver object without "code" reads as 0 here, not -1.
        out.Receivers.push_back({S(r.value("name")), S(r.value("number")), r.value("code").toInt(),
                                 S(r.value("text"))});
    }
    out.Balance = S(o.value("balance"));
    // The default -1 restores the "none" value when "count" was left out by ToJson.
    out.Count = o.value("count").toInt(-1);
    out.ViaProgram = o.value("viaProgram").toBool();
    return true;
}

} // namespace riz
