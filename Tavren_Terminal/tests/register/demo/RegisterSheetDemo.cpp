// tavren-register-sheet-demo MODE: the sign-up sheet (MODE "guidelines", "form", "problem" or "welcome") on
// the scripted registration board, or the picture picker ("picker"), for a person to look at ("--dark"
// after it: in a dark palette).  The form is
// filled in as a user would; "welcome" also creates the account.

#include "ScriptedBoardProcess.h"

#include "DarkPalette.h"
#include "chat/ui/AvatarPickerView.h"
#include "platform/Defaults.h"
#include "register/RegisterSession.h"
#include "register/ui/RegisterSheet.h"

#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

using namespace tavren;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--dark")))
        app.setPalette(tavren::test::darkPalette());
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("form");
    if (mode == QLatin1String("picker")) {
        QTemporaryDir dir;
        Defaults defaults(dir.filePath(QStringLiteral("settings.conf")));
        defaults.setValue(QStringLiteral("myAvatar"), QStringLiteral("owl"));
        AvatarPickerView picker(QStringLiteral("sysop"), defaults);
        picker.show();
        return app.exec();
    }

    test::ScriptedBoardProcess board(QStringLiteral("register_board.py"), QProcess::ForwardedErrorChannel);
    QStringList arguments; // the board lives as long as this demo holds its input open
    if (mode == QLatin1String("problem"))
        arguments << QStringLiteral("--policy")
                  << QStringLiteral("{\"minLength\": 24, \"requireSymbol\": true}");
    if (!board.start(arguments)) {
        std::fprintf(stderr, "the scripted board did not start\n");
        return 1;
    }
    RegisterSheet::Services services;
    services.guidelinesAccepted = [mode] { return mode != QLatin1String("guidelines"); };
    services.acceptGuidelines = [] {};
    RegisterSheet sheet(
        RegisterBoard { QStringLiteral("Owl Board"), QStringLiteral("127.0.0.1"), board.port(), false },
        // "welcome-unsaved": the welcome of a login that no keyring could keep.
        [saved = mode != QLatin1String("welcome-unsaved")](const QString&, const QString&) { return saved; },
        nullptr, nullptr, std::move(services));
    sheet.session().telnetClient().setGuidelinesLookup([] { return true; });
    sheet.show();
    if (mode != QLatin1String("guidelines")) {
        auto* name = sheet.findChild<QLineEdit*>(QStringLiteral("username"));
        name->setText(QStringLiteral("  night rider "));
        sheet.findChild<QLineEdit*>(QStringLiteral("email"))->setText(QStringLiteral("rider@example.com"));
        sheet.findChild<QToolButton*>(QStringLiteral("optionalProfile"))->click();
        if (mode == QLatin1String("problem"))
            sheet.findChild<QPushButton*>(QStringLiteral("useMyOwn"))->click();
    }
    if (mode == QLatin1String("welcome") || mode == QLatin1String("welcome-unsaved")) {
        QObject::connect(&sheet.session(), &RegisterSession::changed, &sheet, [&sheet] {
            auto* create = sheet.findChild<QPushButton*>(QStringLiteral("create"));
            if (create->isEnabled() && !sheet.session().isRegistering()
                && !sheet.session().registeredUsername())
                create->click();
        });
    }
    return app.exec();
}
