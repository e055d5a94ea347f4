#pragma once

#include "shell/webpage.h"

#include <QWidget>
#include <memory>

namespace riz::test {

// The main window's home and help pages without a browser: a plain widget that ignores what
// it is asked to show. SetWebViewFactory({}) puts the browser back.
inline void UseNoBrowser()
{
    SetWebViewFactory([](QWidget* parent) -> std::unique_ptr<IWebView> {
        struct TNoBrowser final : IWebView
        {
            explicit TNoBrowser(QWidget* p) : w(new QWidget(p)) {}
            QWidget* Widget() override { return w; }
            void Navigate(const std::string&) override {}
            void Reload() override {}
            QWidget* w;
        };
        return std::make_unique<TNoBrowser>(parent);
    });
}

} // namespace riz::test
