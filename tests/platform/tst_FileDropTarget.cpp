#include "platform/FileDropTarget.h"
#include "util/Errors.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <stdexcept>

using namespace velkar;

namespace {

struct DropCall {
    QObject* sender = nullptr;
    int num = -1;
    QStringList files;
    int x = -1;
    int y = -1;
};

// A widget that records the drag and drop events that reach its own handlers.
class RecordingWidget : public QWidget {
public:
    using QWidget::QWidget;
    int ownDrops = 0;
    int ownEnters = 0;
    int userEvents = 0;

protected:
    void dragEnterEvent(QDragEnterEvent* e) override {
        ++ownEnters;
        e->acceptProposedAction();
    }
    void dropEvent(QDropEvent* e) override {
        ++ownDrops;
        e->acceptProposedAction();
    }
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User)
            ++userEvents;
        return QWidget::event(e);
    }
};

struct DragResult {
    bool entered = false;
    bool dropped = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// Sends the events of one complete drag (enter, move, drop) to `receiver` the
// way the window system hands them to the application, so Qt routes them to
// the widget that accepts drops, as with a real drag.
DragResult dragAndDrop(QWidget* receiver, const QList<QUrl>& urls, QPoint at,
                       Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) {
    QMimeData data;
    data.setUrls(urls);
    DragResult result;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(receiver, &enter);
    result.entered = enter.isAccepted();
    if (!result.entered) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(receiver, &leave);
        return result;
    }
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(receiver, &move);
    QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(receiver, &drop);
    result.dropped = drop.isAccepted();
    result.action = drop.dropAction();
    return result;
}

} // namespace

class TestFileDropTarget : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QUrl url(const QString& name) const { return QUrl::fromLocalFile(path(name)); }
    QString native(const QString& name) const { return QDir::toNativeSeparators(path(name)); }

    // A form with a child label covering part of it, and a drop target on the form.
    struct Form {
        RecordingWidget window;
        QLabel* label = nullptr;
        FileDropTarget* drop = nullptr;
        QList<DropCall> calls;
        QStringList errors;

        Form() {
            window.resize(300, 200);
            label = new QLabel(&window);
            label->setGeometry(40, 30, 100, 50);
            drop = new FileDropTarget(&window);
            drop->setErrorReporter([this](const QString& text) { errors.append(text); });
            drop->setDropHandler([this](QObject* s, int n, const QStringList& f, int x, int y) {
                calls.append({s, n, f, x, y});
            });
        }
    };

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        for (const char* name : {"a.jpg", "b.JPG", "c.bmp", "number.kvm"}) {
            QFile f(path(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder")));
    }

    void dropReportsLocalNamesInOrderWithPoint_data() {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("three files, desktop order kept")
            << QList<QUrl>{url("c.bmp"), url("a.jpg"), url("b.JPG")}
            << QStringList{native("c.bmp"), native("a.jpg"), native("b.JPG")};
        QTest::newRow("folder given with a trailing slash")
            << QList<QUrl>{QUrl::fromLocalFile(path("folder") + QLatin1Char('/')), url("a.jpg")}
            << QStringList{native("folder"), native("a.jpg")};
        QTest::newRow("web links among the files are left out")
            << QList<QUrl>{QUrl(QStringLiteral("https://example.com/x.jpg")), url("a.jpg"),
                           QUrl(QStringLiteral("ftp://example.com/y.bmp")), url("number.kvm")}
            << QStringList{native("a.jpg"), native("number.kvm")};
        QTest::newRow("name that does not exist is passed on untested")
            << QList<QUrl>{url("missing.jpg")} << QStringList{native("missing.jpg")};
    }

    void dropReportsLocalNamesInOrderWithPoint() {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QStringList, expected);
        Form form;
        form.drop->attach();

        const DragResult r = dragAndDrop(&form.window, urls, QPoint(210, 150));
        QVERIFY(r.entered);
        QVERIFY(r.dropped);
        QCOMPARE(form.calls.size(), 1);
        const DropCall& call = form.calls.first();
        QCOMPARE(call.sender, form.drop);
        QCOMPARE(call.num, int(expected.size()));
        QCOMPARE(call.files, expected);
        QCOMPARE(call.x, 210);
        QCOMPARE(call.y, 150);
        QCOMPARE(form.window.ownDrops, 0);
        QVERIFY(form.errors.isEmpty());
    }

    // A drop over a child that takes no drops itself reaches the form, with
    // the point in the form's coordinates.
    void dropOnChildArrivesAtFormInFormCoordinates() {
        Form form;
        form.drop->attach();
        const DragResult r = dragAndDrop(form.label, {url("a.jpg")}, QPoint(5, 7));
        QVERIFY(r.dropped);
        QCOMPARE(form.calls.size(), 1);
        QCOMPARE(form.calls.first().x, 45);
        QCOMPARE(form.calls.first().y, 37);
    }

    // Only names are taken: the source must never be told the files moved.
    void dropNeverReportsAMove_data() {
        QTest::addColumn<int>("offered");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("action");
        QTest::newRow("copy or move offered")
            << int(Qt::CopyAction | Qt::MoveAction) << true << int(Qt::CopyAction);
        QTest::newRow("link or move offered")
            << int(Qt::LinkAction | Qt::MoveAction) << true << int(Qt::LinkAction);
        QTest::newRow("only move offered") << int(Qt::MoveAction) << false << 0;
    }

    void dropNeverReportsAMove() {
        QFETCH(int, offered);
        QFETCH(bool, taken);
        QFETCH(int, action);
        Form form;
        form.drop->attach();
        const DragResult r =
            dragAndDrop(&form.window, {url("a.jpg")}, QPoint(1, 1), Qt::DropActions(offered));
        QCOMPARE(r.entered, taken);
        QCOMPARE(r.dropped, taken);
        QCOMPARE(form.calls.size(), taken ? 1 : 0);
        if (taken)
            QCOMPARE(int(r.action), action);
    }

    void dragWithoutLocalFilesIsRefused() {
        Form form;
        form.drop->attach();
        const DragResult r = dragAndDrop(
            &form.window, {QUrl(QStringLiteral("https://example.com/a.jpg"))}, QPoint(10, 10));
        QVERIFY(!r.entered);
        QVERIFY(form.calls.isEmpty());
        QCOMPARE(form.window.ownEnters, 0);
    }

    void acceptFalseRefusesUntilSwitchedBack() {
        Form form;
        form.drop->attach();
        QVERIFY(form.drop->accepts());
        QVERIFY(form.window.acceptDrops());

        form.drop->setAccepting(false);
        QVERIFY(!form.drop->accepts());
        QVERIFY(!form.window.acceptDrops());
        QVERIFY(!dragAndDrop(&form.window, {url("a.jpg")}, QPoint(10, 10)).entered);
        QVERIFY(!dragAndDrop(form.label, {url("a.jpg")}, QPoint(1, 1)).entered);

        // A drop that arrives anyway (no enter accepted before) is not taken.
        QMimeData data;
        data.setUrls({url("a.jpg")});
        QDropEvent stray(QPointF(3, 3), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        static_cast<QObject*>(form.drop)->eventFilter(&form.window, &stray);
        QVERIFY(!stray.isAccepted());
        QVERIFY(form.calls.isEmpty());

        form.drop->setAccepting(true);
        QVERIFY(dragAndDrop(&form.window, {url("a.jpg")}, QPoint(10, 10)).dropped);
        QCOMPARE(form.calls.size(), 1);
    }

    void dropWithoutHandlerLeavesNoTrace() {
        Form form;
        form.drop->setDropHandler(nullptr);
        form.drop->attach();
        const DragResult first = dragAndDrop(&form.window, {url("a.jpg")}, QPoint(1, 1));
        QVERIFY(first.dropped);
        QVERIFY(form.errors.isEmpty());
        QCOMPARE(form.window.ownDrops, 0);

        form.drop->setDropHandler([&](QObject*, int n, const QStringList&, int, int) {
            form.calls.append({nullptr, n, {}, 0, 0});
        });
        QVERIFY(dragAndDrop(&form.window, {url("a.jpg"), url("c.bmp")}, QPoint(1, 1)).dropped);
        QCOMPARE(form.calls.size(), 1);
        QCOMPARE(form.calls.first().num, 2);
    }

    void handlerErrorIsReportedAndDropFinished_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("program error") << 0 << QStringLiteral("ﾌｧｲﾙが読めません");
        QTest::newRow("standard exception") << 1 << QStringLiteral("bad thing");
        QTest::newRow("anything else") << 2 << QStringLiteral("Unknown error");
    }

    void handlerErrorIsReportedAndDropFinished() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        Form form;
        form.drop->attach();
        int calls = 0;
        form.drop->setDropHandler([&](QObject*, int, const QStringList&, int, int) {
            if (++calls > 1)
                return;
            if (kind == 0)
                throw Error(text);
            if (kind == 1)
                throw std::runtime_error(text.toStdString());
            throw 42;
        });
        QVERIFY(dragAndDrop(&form.window, {url("a.jpg")}, QPoint(1, 1)).dropped);
        QCOMPARE(form.errors, QStringList{text});
        // The window keeps working: the next drop arrives normally.
        QVERIFY(dragAndDrop(&form.window, {url("a.jpg")}, QPoint(1, 1)).dropped);
        QCOMPARE(calls, 2);
        QCOMPARE(form.errors.size(), 1);
    }

    void controlServesAnotherWidgetAndMovesTheHook() {
        Form form;
        form.drop->attach();
        auto* panel = new RecordingWidget(&form.window);
        panel->setGeometry(150, 100, 100, 80);

        form.drop->setTarget(panel);
        QCOMPARE(form.drop->target(), panel);
        QCOMPARE(form.drop->targetWindow(), panel);
        // The form has its own drop handling back; the panel is served now.
        QVERIFY(!form.window.acceptDrops());
        QVERIFY(dragAndDrop(panel, {url("c.bmp")}, QPoint(8, 9)).dropped);
        QCOMPARE(form.calls.size(), 1);
        QCOMPARE(form.calls.first().x, 8);
        QCOMPARE(form.calls.first().y, 9);
        QCOMPARE(panel->ownDrops, 0);

        // None again: back to the form.
        form.drop->setTarget(nullptr);
        QCOMPARE(form.drop->targetWindow(), &form.window);
        QVERIFY(!panel->acceptDrops());
        QVERIFY(dragAndDrop(&form.window, {url("a.jpg")}, QPoint(2, 3)).dropped);
        QCOMPARE(form.calls.size(), 2);
    }

    void destroyedControlReadsNoneAndAcceptFalse() {
        Form form;
        auto* panel = new QWidget(&form.window);
        form.drop->setTarget(panel);
        form.drop->attach(); // a Control is set: the form is not hooked
        QCOMPARE(form.drop->targetWindow(), panel);
        QVERIFY(!form.window.acceptDrops());

        delete panel;
        QCOMPARE(form.drop->target(), nullptr);
        QVERIFY(!form.drop->accepts());
        QCOMPARE(form.drop->targetWindow(), nullptr);
        QVERIFY(!form.window.acceptDrops());

        // Serving the form again works, and drops wait for Accept.
        form.drop->setTarget(nullptr);
        QVERIFY(!dragAndDrop(&form.window, {url("a.jpg")}, QPoint(1, 1)).entered);
        form.drop->setAccepting(true);
        QVERIFY(dragAndDrop(&form.window, {url("a.jpg")}, QPoint(1, 1)).dropped);
        QCOMPARE(form.calls.size(), 1);
    }

    void noWindowToServeRaisesError() {
        QObject owner;
        FileDropTarget drop(&owner);
        try {
            drop.attach();
            QFAIL("no error raised");
        } catch (const Error& e) {
            QCOMPARE(e.message(), QStringLiteral("Invalidate Window Handle in FileDrop"));
        }
        QCOMPARE(drop.targetWindow(), nullptr);
        QVERIFY_THROWS_EXCEPTION(Error, drop.setTarget(nullptr));

        // A control of its own makes it work without a form.
        QWidget target;
        drop.setTarget(&target);
        QCOMPARE(drop.targetWindow(), &target);
        QVERIFY(target.acceptDrops());
    }

    // Everything but drag and drop reaches the widget unchanged, and once
    // the component is gone the widget handles drops on its own again.
    void widgetKeepsItsOwnHandlingAndGetsItBack() {
        RecordingWidget target;
        target.resize(100, 100);
        target.setAcceptDrops(true);
        auto drop = std::make_unique<FileDropTarget>(nullptr);
        int calls = 0;
        drop->setDropHandler([&](QObject*, int, const QStringList&, int, int) { ++calls; });
        drop->setTarget(&target);

        QEvent user(QEvent::User);
        QCoreApplication::sendEvent(&target, &user);
        QCOMPARE(target.userEvents, 1);
        QVERIFY(dragAndDrop(&target, {url("a.jpg")}, QPoint(1, 1)).dropped);
        QCOMPARE(calls, 1);
        QCOMPARE(target.ownDrops, 0);

        drop->setAccepting(false);
        drop.reset();
        QVERIFY(target.acceptDrops());
        QVERIFY(dragAndDrop(&target, {url("a.jpg")}, QPoint(1, 1)).dropped);
        QCOMPARE(target.ownDrops, 1);
        QCOMPARE(calls, 1);
    }

    // The component on a form is destroyed with it without touching the
    // half-destroyed window.
    void formDestroyedWithComponent() {
        auto form = std::make_unique<Form>();
        form->drop->attach();
        QPointer<FileDropTarget> drop = form->drop;
        form.reset();
        QVERIFY(drop.isNull());
    }
};

QTEST_MAIN(TestFileDropTarget)
#include "tst_FileDropTarget.moc"
