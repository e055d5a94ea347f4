/*
 * Builds the offline page as one self-contained HTML string: inline styles, an optional embedded
 * logo, a heading and message from the program's texts, and a retry link only for a web address.
 */
#include "shell/offlinepage.h"

#include "platform/strings.h"
#include "platform/text.h"

#include <QByteArray>
#include <QUrl>

namespace riz {

QString OfflinePageHtml(const std::string& address, const QByteArray& logoPng)
{
    // The address goes into an attribute: only a well-formed http(s) address is linked, in its
    // encoded form, so that nothing of it can break out of the attribute.
    const QUrl url = QUrl::fromUserInput(ToQString(address));
    // fromUserInput supplies a scheme for a bare host name, so such an input still counts as http
    // and gets linked.
    const bool web = url.isValid() && (url.scheme() == QLatin1String("http") ||
                                       url.scheme() == QLatin1String("https"));
    const QString href = web ? QString::fromLatin1(url.toEncoded()).toHtmlEscaped() : QString();

    // The lone %1 takes the title below; "100%" is no placeholder, as no digit follows the sign.
    QString html = QStringLiteral(
        "<!DOCTYPE html><html lang=\"de\"><head><meta charset=\"utf-8\">"
        "<title>%1</title><style>"
        "body{margin:0;background:#F1EDE5;font-family:Verdana,'DejaVu Sans',sans-serif;"
        "font-size:8pt;color:#1a1a1a}"
        ".logo{display:block;width:100%;height:42px;background:#1f4e96;object-fit:cover;"
        "object-position:left}"
        ".box{margin:24px 20px}"
        "h1{font-size:11pt;color:#1f4e96;margin:0 0 10px 0}"
        "p{margin:0 0 16px 0;line-height:1.4}"
        "a.retry{display:inline-block;padding:4px 14px;border:1px solid #7a7a7a;"
        "border-radius:2px;background:#fdfdfd;color:#1a1a1a;text-decoration:none}"
        "a.retry:hover{background:#e8eef8}"
        "</style></head><body>");
    html = html.arg(LoadQStr(50321).toHtmlEscaped());
    // An empty array leaves the img out; otherwise the PNG is inlined as a base64 data URL.
    if (!logoPng.isEmpty())
        html += QStringLiteral("<img class=\"logo\" alt=\"\" src=\"data:image/png;base64,%1\">")
                    .arg(QString::fromLatin1(logoPng.toBase64()));
    html += QStringLiteral("<div class=\"box\"><h1>%1</h1><p>%2</p>")
                .arg(LoadQStr(50321).toHtmlEscaped(), LoadQStr(50322).toHtmlEscaped());
    // A mailto or malformed address gets no retry link.
    if (!href.isEmpty())
        html += QStringLiteral("<a class=\"retry\" href=\"%1\">%2</a>")
                    .arg(href, LoadQStr(50323).toHtmlEscaped());
    html += QStringLiteral("</div></body></html>");
    return html;
}

} // namespace riz
