// Continuations for QFuture (Qt 5 has neither QFuture::then nor QPromise): a step that runs on
// the thread of a context object once a future has finished, ready-made finished and cancelled
// futures, a promise, and an all-settled combination.
//
// - cont::then(context, future, fn) calls fn(future) on the context's thread in a later event
//   pass once `future` has finished. It returns a future of fn's result; when fn returns a
//   QFuture, the returned future follows that one. A cancelled input (or inner future) cancels
//   the returned future without calling fn. When the context dies first, fn is never called and
//   the returned future ends cancelled, so nobody waits for it forever.
// - cont::whenSettled(context, future, fn) is then() that also runs for a cancelled input.
// - cont::allSettled(futures) finishes once every input has finished or been cancelled; it is
//   never cancelled itself.
// GUI-thread code: call these on the context's thread (the thread that owns the event loop the
// steps run in).
#pragma once

#include <QFuture>
#include <QFutureInterface>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QPointer>

#include "SanitizerHandoff.h"

#include <functional>
#include <type_traits>
#include <utility>

namespace cont {

// ---- ready futures ------------------------------------------------------------------------------

inline QFuture<void> finished()
{
    QFutureInterface<void> fi;
    fi.reportStarted();
    fi.reportFinished();
    return fi.future();
}

template <typename T>
QFuture<T> finished(const T& value)
{
    QFutureInterface<T> fi;
    fi.reportStarted();
    fi.reportFinished(&value);
    return fi.future();
}

template <typename T = void>
QFuture<T> canceled()
{
    QFutureInterface<T> fi;
    fi.reportStarted();
    fi.reportCanceled();
    fi.reportFinished();
    return fi.future();
}

// ---- promise ------------------------------------------------------------------------------------

// A handle that finishes (or cancels) its future on request. Copies share the future; the first
// finish or cancel wins, later ones do nothing.
template <typename T>
class Promise {
public:
    Promise() { m_fi.reportStarted(); }
    QFuture<T> future() const { return const_cast<QFutureInterface<T>&>(m_fi).future(); }
    bool isFinished() const { return m_fi.isFinished(); }
    void finish(const T& value)
    {
        if (!m_fi.isFinished())
            m_fi.reportFinished(&value);
    }
    void cancel()
    {
        if (m_fi.isFinished())
            return;
        m_fi.reportCanceled();
        m_fi.reportFinished();
    }

private:
    QFutureInterface<T> m_fi;
};

template <>
class Promise<void> {
public:
    Promise() { m_fi.reportStarted(); }
    QFuture<void> future() const { return const_cast<QFutureInterface<void>&>(m_fi).future(); }
    bool isFinished() const { return m_fi.isFinished(); }
    void finish()
    {
        if (!m_fi.isFinished())
            m_fi.reportFinished();
    }
    void cancel()
    {
        if (m_fi.isFinished())
            return;
        m_fi.reportCanceled();
        m_fi.reportFinished();
    }

private:
    QFutureInterface<void> m_fi;
};

namespace detail {

template <typename T>
struct IsFuture : std::false_type {};
template <typename U>
struct IsFuture<QFuture<U>> : std::true_type {
    using Value = U;
};

// The future type a continuation returning R produces.
template <typename R>
struct Unwrap {
    using Type = R;
};
template <typename U>
struct Unwrap<QFuture<U>> {
    using Type = U;
};

template <typename T>
void finishWith(Promise<T>& p, const QFuture<T>& from)
{
    if (from.isCanceled() || from.resultCount() < 1)
        p.cancel();
    else
        p.finish(from.result());
}
inline void finishWith(Promise<void>& p, const QFuture<void>& from)
{
    if (from.isCanceled())
        p.cancel();
    else
        p.finish();
}

// One continuation: a child of its context, so it dies with it; its destructor cancels an
// unfinished output.
template <typename T, typename R>
class Link : public QObject {
public:
    using Out = typename Unwrap<R>::Type;

    template <typename Fn>
    Link(QObject* context, const QFuture<T>& input, Fn&& fn, bool alsoWhenCancelled)
        : QObject(context), m_fn(std::forward<Fn>(fn)), m_alsoWhenCancelled(alsoWhenCancelled)
    {
        QObject::connect(&m_input, &QFutureWatcherBase::finished, this, [this] { inputFinished(); });
        m_input.setFuture(input);
    }
    ~Link() override { m_out.cancel(); }
    QFuture<Out> future() const { return m_out.future(); }

private:
    void inputFinished()
    {
        const QFuture<T> input = m_input.future();
        handoff::acquire(handoff::stateOf(input));
        if (input.isCanceled() && !m_alsoWhenCancelled) {
            done();
            return;
        }
        call(input);
    }

    void call(const QFuture<T>& input)
    {
        if constexpr (IsFuture<R>::value) {
            R inner = m_fn(input);
            m_inner = new QFutureWatcher<Out>(this);
            QObject::connect(m_inner, &QFutureWatcherBase::finished, this, [this] {
                handoff::acquire(handoff::stateOf(m_inner->future()));
                finishWith(m_out, m_inner->future());
                done();
            });
            m_inner->setFuture(inner);
        } else if constexpr (std::is_void<R>::value) {
            m_fn(input);
            m_out.finish();
            done();
        } else {
            m_out.finish(m_fn(input));
            done();
        }
    }

    void done()
    {
        m_out.cancel();  // no-op once finished
        m_fn = nullptr;
        deleteLater();
    }

    QFutureWatcher<T> m_input;
    QFutureWatcher<Out>* m_inner = nullptr;
    std::function<R(const QFuture<T>&)> m_fn;
    bool m_alsoWhenCancelled;
    Promise<Out> m_out;
};

// Counts its inputs down; lives on the thread that made it and deletes itself at the end.
class Settle : public QObject {
public:
    explicit Settle(const QList<QFuture<void>>& inputs) : m_left(inputs.size())
    {
        for (const QFuture<void>& f : inputs) {
            auto* w = new QFutureWatcher<void>(this);
            QObject::connect(w, &QFutureWatcherBase::finished, this, [this, w] {
                handoff::acquire(handoff::stateOf(w->future()));
                if (--m_left == 0) {
                    m_out.finish();
                    deleteLater();
                }
            });
            w->setFuture(f);
        }
    }
    QFuture<void> future() const { return m_out.future(); }

private:
    int m_left;
    Promise<void> m_out;
};

}  // namespace detail

// fn: R(const QFuture<T>&), called only when `input` finished without being cancelled.
template <typename T, typename Fn>
auto then(QObject* context, const QFuture<T>& input, Fn&& fn)
    -> QFuture<typename detail::Unwrap<std::invoke_result_t<Fn, const QFuture<T>&>>::Type>
{
    using R = std::invoke_result_t<Fn, const QFuture<T>&>;
    auto* link = new detail::Link<T, R>(context, input, std::forward<Fn>(fn), false);
    return link->future();
}

// As then(), but fn is also called when `input` was cancelled (it tells the two apart with
// isCanceled()); only the death of the context drops it.
template <typename T, typename Fn>
auto whenSettled(QObject* context, const QFuture<T>& input, Fn&& fn)
    -> QFuture<typename detail::Unwrap<std::invoke_result_t<Fn, const QFuture<T>&>>::Type>
{
    using R = std::invoke_result_t<Fn, const QFuture<T>&>;
    auto* link = new detail::Link<T, R>(context, input, std::forward<Fn>(fn), true);
    return link->future();
}

// Finished once every input has finished or been cancelled; never cancelled itself.
inline QFuture<void> allSettled(const QList<QFuture<void>>& inputs)
{
    if (inputs.isEmpty())
        return finished();
    auto* settle = new detail::Settle(inputs);
    return settle->future();
}

}  // namespace cont
