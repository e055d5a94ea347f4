// "Lager senden" over a program folder, as the program runs it: the kill test starts this
// and ends it with SIGKILL at random moments. Prints "sent N" after each row that left the
// queue, "start N" before the run and "done N" at the end.
//   sms_queue_runner PROGRAM_DIR HOST PORT EMAIL
#include "data/datamodulecust.h"
#include "data/datamodulesms.h"
#include "platform/modalhook.h"
#include "platform/widgets/msgbox.h"
#include "sms/recipients.h"
#include "sms/sendflow.h"
#include "sms/smspage.h"
#include "tasks/communicationscreen.h"
#include "tests/support/clientinstall.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace riz;

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: sms_queue_runner PROGRAM_DIR HOST PORT EMAIL\n");
        return 2;
    }
    QApplication app(argc, argv);
    // Nobody is there to answer: any prompt but the closing success is a failure of the run.
    ModalHook::SetUnattended(true, [](const ModalHook::Record& r) {
        std::fprintf(stderr, "unexpected %s prompt: %s\n", r.kind.c_str(), r.text.c_str());
        std::_Exit(3);
    });
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    test::ClientInstall client(argv[2], std::atoi(argv[3]), argv[1]);
    DataModuleCust->LoginCustomer(argv[4]);
    SetCommunicationScreen(&client.Screen());
    TSMSPage page;
    TRecipients recipients(page);
    TSendFlow flow(page, recipients);
    int left = DataModuleSMS->CDSSMSQueue.RecordCount();
    TSendFlow::THooks hooks;
    hooks.PageChanged = [&left] {
        const int now = DataModuleSMS->CDSSMSQueue.RecordCount();
        if (now < left) {
            std::printf("sent %d\n", left - now);
            std::fflush(stdout);
        }
        left = now;
    };
    flow.InstallHooks(hooks);
    std::printf("start %d\n", left);
    std::fflush(stdout);
    flow.BtnSendQueueClick();
    SetCommunicationScreen(nullptr);
    std::printf("done %d\n", DataModuleSMS->CDSSMSQueue.RecordCount());
    return 0;
}
