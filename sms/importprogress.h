#pragma once

namespace riz {

// The window that an import of many contacts shows while it takes them into the address book:
// the count i of n, and whether the user has confirmed "Abbruch". The import asks after every
// contact; the window lets the user interface run now and then while it is asked.
class IImportProgress
{
public:
    virtual ~IImportProgress() = default;
    virtual void ShowCount(int done, int total) = 0;
    virtual bool CancelConfirmed() = 0;
};

} // namespace riz
