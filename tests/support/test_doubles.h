#pragma once
// Doubles for the seams that a real pseudo-terminal cannot stand in for.
#include <QList>
#include <QStringList>
#include <QUrl>
#include <functional>

#include "app/port_list.h"
#include "tools/dialogs.h"
#include "tools/tick_clock.h"

// Records every box instead of showing it.
// askWithButtons answers from `answers` in turn, then `defaultAnswer`.
class RecordingDialogs : public Dialogs {
public:
    void warning(const QString &text) override;
    void error(const QString &text) override;
    void plain(const QString &text) override;
    int askWithButtons(const QString &caption, const QString &title, const QString &text, Icon icon,
                       const QStringList &buttons) override;

    QStringList calls;   // "warning: TEXT", "error: TEXT", "plain: TEXT", "ask: TITLE"
    QList<int> answers;
    int defaultAnswer = 2;
    struct Asked {
        QString caption, title, text;
        Icon icon;
        QStringList buttons;
    };
    QList<Asked> asked;
};

// A fixed list of entries.
class FixedPortList : public PortList {
public:
    explicit FixedPortList(QStringList list = {}) : list(std::move(list)) {}
    QStringList entries() override { return list; }
    QStringList list;
};

// Records the addresses handed to the browser instead of opening one.
class RecordingBrowser {
public:
    explicit RecordingBrowser(bool opens = true) : opens(opens) {}
    // The platform's browser: records, and answers `opens`.
    std::function<bool(const QUrl &)> opener()
    {
        return [this](const QUrl &url) {
            opened << url;
            return opens;
        };
    }
    QList<QUrl> opened;
    bool opens;
};

// A clock that the test moves; sleepMs advances it.
class ManualClock : public TickClock {
public:
    explicit ManualClock(quint32 start = 0) : now(start) {}
    quint32 tickCount() override { return now; }
    void sleepMs(quint32 ms) override { now += ms; }
    quint32 now;
};
