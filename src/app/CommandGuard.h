#pragma once

// The one check every command of the window passes: menus, shortcuts, the
// destination box's keys, the palette's buttons, digit keys, right presses
// and number file drops, and drops. While a gather, the opening of a data
// file or a run holds the guard, the window keeps repainting but each of them
// is refused the same way: it does nothing, and refused() tells whoever wants
// to know. Names handed over by a second start wait for the guard instead.
//
// The window follows busyChanged(): its menus are greyed, the top panel with
// the two boxes is hidden, drops are refused and it cannot be closed.

#include <QObject>
#include <QPointer>
#include <functional>

namespace velkar {

class CommandGuard : public QObject {
    Q_OBJECT
public:
    // Keeps the guard busy for as long as it lives, on every way out,
    // exceptions included; it may be moved into whatever outlives the
    // command (a run that goes on after its command returned), even the
    // window and its guard: a hold whose guard is gone ends without it.
    class Hold {
    public:
        Hold() = default;
        explicit Hold(CommandGuard& guard);
        Hold(Hold&& other) noexcept;
        Hold& operator=(Hold&& other) noexcept;
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

        // Frees the guard now rather than at the end of the hold.
        void release();

    private:
        QPointer<CommandGuard> m_guard;
    };

    explicit CommandGuard(QObject* parent = nullptr);

    bool isBusy() const { return m_holds > 0; }

    // Runs command unless the guard is busy; returns whether it ran.
    bool run(const std::function<void()>& command);
    // Whether a command may run now; a refusal is announced as in run().
    bool admit();

    // Makes the guard busy until the hold ends. Holds may overlap (the data
    // file a drop opens, say, while the drop holds the guard): the guard is
    // free again when the last one ends.
    [[nodiscard]] Hold hold() { return Hold(*this); }

signals:
    void busyChanged(bool busy);
    // A command arrived while busy and was not carried out.
    void refused();

private:
    void acquire();
    void releaseOne();

    int m_holds = 0;
};

} // namespace velkar
