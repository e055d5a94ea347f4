#pragma once

#include <QtGlobal>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace riz::test {

// The regular files below a folder whose bytes hold the text anywhere.
inline std::vector<std::string> FilesContaining(const std::string& folder, const std::string& text)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        if (bytes.str().find(text) != std::string::npos)
            found.push_back(entry.path().string());
    }
    return found;
}

// Everything the program writes to its debug output (the trace) while the capture lives.
class TraceCapture final
{
public:
    TraceCapture() : m_previous(qInstallMessageHandler(&TraceCapture::Handle)) { Text().clear(); }
    ~TraceCapture() { qInstallMessageHandler(m_previous); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    static std::string& Text()
    {
        static std::string text;
        return text;
    }

private:
    static void Handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        Text() += message.toStdString() + "\n";
    }
    QtMessageHandler m_previous;
};

} // namespace riz::test
