/*
 * Tests FileDropTarget, an object that, created as a child of a widget, takes drops of local files
 * on that widget's behalf. Each test builds a Form (a window, a label covering part of it and a
 * target on the window), feeds it synthetic drags through dragAndDrop, and checks the filesDropped
 * emissions collected in Form::calls. The RecordingWidget counters show whether drag events got
 * past the target to the widget's own handlers. The files and folder the URLs name are created
 * once in initTestCase, in a temporary directory shared by every test.
 */
#include "platform/FileDropTarget.h"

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

using namespace velkar;

namespace {

// One filesDropped emission: the names in the order given and the point it reported.
struct DropCall {
    QStringList files;
    QPoint point;
};

// A widget that records the drag and drop events that reach its own handlers.
class RecordingWidget : public QWidget {
public:
    using QWidget::QWidget;
    // Any nonzero count shows that an event got past the drop target to this widget's own
    // handlers.
    int ownDrops = 0;
    int ownEnters = 0;
    int userEvents = 0;

protected:
    // Accepting here means a drag the target let through would be taken by the widget itself,
    // which the counters would then reveal.
    void dragEnterEvent(QDragEnterEvent* e) override {
        ++ownEnters;
        e->acceptProposedAction();
    }
    void dropEvent(QDropEvent* e) override {
        ++ownDrops;
        e->acceptProposedAction();
    }
    // Counts QEvent::User and hands every event on to QWidget::event, so normal handling goes on.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User)
            ++userEvents;
        return QWidget::event(e);
    }
};

// dropped and action are filled in only when the enter was accepted; otherwise they keep false and
// Qt::IgnoreAction.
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
    // The mime data lives on this function's stack; every event is sent synchronously within it,
    // so none outlives it.
    QMimeData data;
    data.setUrls(urls);
    DragResult result;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(receiver, &enter);
    result.entered = enter.isAccepted();
    // A refused enter is followed by a leave, as in a real drag, and no move or drop is sent.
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
    // Read after the handlers ran, so it is the action the target set, which the source would act
    // on.
    result.action = drop.dropAction();
    return result;
}

} // namespace

class TestFileDropTarget : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // These helpers build paths inside the shared temporary directory; native() gives native
    // separators, the form the expected lists use for reported names.
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QUrl url(const QString& name) const { return QUrl::fromLocalFile(path(name)); }
    QString native(const QString& name) const { return QDir::toNativeSeparators(path(name)); }

    // A form with a child label covering part of it, and a drop target on the form.
    struct Form {
        RecordingWidget window;
        QLabel* label = nullptr;
        FileDropTarget* drop = nullptr;
        QList<DropCall> calls;

        Form() {
            window.resize(300, 200);
            label = new QLabel(&window);
            // The label covers x 40 to 139 and y 30 to 79 of the 300x200 window, so the point
            // (210, 150) used elsewhere lies on the window itself.
            label->setGeometry(40, 30, 100, 50);
            drop = new FileDropTarget(&window);
            // The lambda captures this; Form holds a QWidget and so can be neither copied nor
            // moved, which keeps the pointer valid. The drop target as context ends the connection
            // with it.
            QObject::connect(drop, &FileDropTarget::filesDropped, drop,
                             [this](const QStringList& files, const QPoint& point) {
                                 calls.append({files, point});
                             });
        }
    };

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // Empty files are enough, since only names are reported; number.kvm is not a picture name
        // and still gets through in the rows.
        for (const char* name : {"a.jpg", "b.JPG", "c.bmp", "number.kvm"}) {
            QFile f(path(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder")));
    }

    void dropReportsLocalNamesInOrderWithPoint_data() {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QStringList>("expected");

        // The rows show that order is kept, a trailing slash is dropped, non-file URLs are left
        // out, and a missing file is reported without a check.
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

        const DragResult r = dragAndDrop(&form.window, urls, QPoint(210, 150));
        QVERIFY(r.entered);
        QVERIFY(r.dropped);
        QCOMPARE(form.calls.size(), 1);
        const DropCall& call = form.calls.first();
        QCOMPARE(call.files, expected);
        QCOMPARE(call.point, QPoint(210, 150));
        // Zero own drops means the target consumed the drop before the window's dropEvent could
        // run.
        QCOMPARE(form.window.ownDrops, 0);
    }

    // A drop over a child that takes no drops itself reaches the form, with
    // the point in the form's coordinates.
    void dropOnChildArrivesAtFormInFormCoordinates() {
        Form form;
        const DragResult r = dragAndDrop(form.label, {url("a.jpg")}, QPoint(5, 7));
        QVERIFY(r.dropped);
        QCOMPARE(form.calls.size(), 1);
        // The label sits at (40, 30), so (5, 7) on the label becomes (5 + 40, 7 + 30) = (45, 37)
        // on the form.
        QCOMPARE(form.calls.first().point, QPoint(45, 37));
    }

    // Only names are taken: the source must never be told the files moved.
    void dropNeverReportsAMove_data() {
        // Each row gives the actions offered, whether the drop is taken, and the action reported
        // back. Copy is chosen over move, link over move, and move alone is refused.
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
        const DragResult r =
            dragAndDrop(&form.window, {url("a.jpg")}, QPoint(1, 1), Qt::DropActions(offered));
        QCOMPARE(r.entered, taken);
        QCOMPARE(r.dropped, taken);
        QCOMPARE(form.calls.size(), taken ? 1 : 0);
        // With only move offered the drop is never reached, so there is no action to compare.
        if (taken)
            QCOMPARE(int(r.action), action);
    }

    void dragWithoutLocalFilesIsRefused() {
        Form form;
        const DragResult r = dragAndDrop(
            &form.window, {QUrl(QStringLiteral("https://example.com/a.jpg"))}, QPoint(10, 10));
        QVERIFY(!r.entered);
        QVERIFY(form.calls.isEmpty());
        // Zero own enters shows the refusal happened in the target, not in the widget, whose
        // handler would have accepted.
        QCOMPARE(form.window.ownEnters, 0);
    }

    void acceptFalseRefusesUntilSwitchedBack() {
        Form form;
        QVERIFY(form.drop->isAccepting());
        QVERIFY(form.window.acceptDrops());

        form.drop->setAccepting(false);
        QVERIFY(!form.drop->isAccepting());
        // Switching acceptance also clears the window's acceptDrops, and a drag over the child
        // label is refused as well.
        QVERIFY(!form.window.acceptDrops());
        QVERIFY(!dragAndDrop(&form.window, {url("a.jpg")}, QPoint(10, 10)).entered);
        QVERIFY(!dragAndDrop(form.label, {url("a.jpg")}, QPoint(1, 1)).entered);

        // A drop that arrives anyway (no enter accepted before) is not taken.
        QMimeData data;
        data.setUrls({url("a.jpg")});
        QDropEvent stray(QPointF(3, 3), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Calling the filter through QObject reaches the target's override, since access is
        // checked on QObject, where eventFilter is public.
        static_cast<QObject*>(form.drop)->eventFilter(&form.window, &stray);
        QVERIFY(!stray.isAccepted());
        QVERIFY(form.calls.isEmpty());

        form.drop->setAccepting(true);
        // After switching back the same drag is taken again, so the refusal lasted only while
        // acceptance was off.
        QVERIFY(dragAndDrop(&form.window, {url("a.jpg")}, QPoint(10, 10)).dropped);
        QCOMPARE(form.calls.size(), 1);
    }

    // Everything but drag and drop reaches the widget unchanged, and the
    // widget's own drop handling is left out while it is served.
    void widgetKeepsItsOtherEvents() {
        auto* target = new RecordingWidget;
        // The unique_ptr owns the widget, and with it the drop target as its child; both go when
        // the test returns.
        const std::unique_ptr<RecordingWidget> owner(target);
        target->resize(100, 100);
        auto* drop = new FileDropTarget(target);
        int calls = 0;
        connect(drop, &FileDropTarget::filesDropped, this, [&] { ++calls; });

        QEvent user(QEvent::User);
        // A user event still reaches the widget's event() with the target in place.
        QCoreApplication::sendEvent(target, &user);
        QCOMPARE(target->userEvents, 1);
        QVERIFY(dragAndDrop(target, {url("a.jpg")}, QPoint(1, 1)).dropped);
        QCOMPARE(calls, 1);
        QCOMPARE(target->ownDrops, 0);
        QCOMPARE(target->ownEnters, 0);
    }

    // The target goes with its widget, without touching the half-destroyed
    // widget.
    void destroyedWithItsWidget() {
        // Resetting the Form destroys the window, whose destructor deletes the target as a child;
        // QPointer turns null once it is gone.
        auto form = std::make_unique<Form>();
        QPointer<FileDropTarget> drop = form->drop;
        form.reset();
        QVERIFY(drop.isNull());
    }
};

// QTEST_MAIN creates a full QApplication, which the widgets and drag events need.
QTEST_MAIN(TestFileDropTarget)
#include "tst_FileDropTarget.moc"
