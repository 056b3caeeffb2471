/*
 * Delivers change posts to the registered snoopers. Each static post function wraps the snooper
 * call in a closure and gives it to SnooperPost, with a pointer to the member list it concerns,
 * and SnooperPost walks that list under the hub's mutex. On the GUI thread the walk ends before
 * the post returns; from another thread the closure travels through AssetHub as a notification,
 * and the walk happens when that runs. The snooper base classes at the end fill and empty the
 * lists from their constructors and destructors, under the same mutex.
 */
#include "Browser/SnooperHub.h"

#include "Asset/AssetHub.h"
#include "Settings/Settings.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>

#include <functional>
#include <memory>

namespace {
// A post carried to the GUI thread; its closure holds copies of the post's arguments.
class SnooperHandover : public AssetNotification
{
public:
    explicit SnooperHandover(std::function<void()> deliver) : m_deliver(std::move(deliver)) {}
    void run() override { m_deliver(); }

private:
    // Owns the captured arguments until the notification is destroyed, so a shared Settings copy
    // stays alive while the snoopers are being called.
    std::function<void()> m_deliver;
};

// Null stays null: the empty shared_ptr's get() passes a null pointer on to the snoopers.
std::shared_ptr<Settings> copyOf(const Settings* settings)
{
    return settings ? std::make_shared<Settings>(*settings) : std::shared_ptr<Settings>();
}
} // namespace

// A friend of the hub, so it can name the private lists; pointers to members let one pair of
// templates serve all three kinds of snooper.
class SnooperPost
{
public:
    // Calls `call` on every snooper of one list, in registration order, under the hub's lock.
    template <class Snooper, class Call>
    static void now(QList<Snooper*> SnooperHub::*list, const Call& call)
    {
        SnooperHub* hub = SnooperHub::the();
        // Held for the whole walk: a snooper registering or leaving on another thread waits until
        // the last call has returned.
        QMutexLocker lock(&hub->m_mutex);
        for (Snooper* s : qAsConst(hub->*list))
            call(s);
    }

    // `call` holds copies of everything it passes on.
    template <class Snooper, class Call>
    static void post(QList<Snooper*> SnooperHub::*list, Call call)
    {
        // A queued closure reads the list only at delivery. A snooper that left after the post is
        // not called, and one that joined in the meantime is.
        if (SnooperHub::onGuiThread())
            now(list, call);
        else
            AssetHub::instance()->send(new SnooperHandover([list, call] { now(list, call); }));
    }

    static constexpr auto settings = &SnooperHub::m_settingsSnoopers;
    static constexpr auto containers = &SnooperHub::m_containerSnoopers;
    static constexpr auto stacks = &SnooperHub::m_stackSnoopers;
};

SnooperHub* SnooperHub::the()
{
    // Built on first use, so a snooper with static storage can register before main; the hub is
    // then complete before that snooper is, and is destroyed after it.
    static SnooperHub s_hub;
    return &s_hub;
}

bool SnooperHub::onGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// ---------------------------------------------------------------- posts

void SnooperHub::postSettingsChanged(const AssetPtr<SettingsAsset>& settingsAsset,
                                     const AssetPtr<VersionAsset>& version, Settings* settings)
{
    // Nothing is copied here: the snoopers get the caller's own Settings pointer, which only has
    // to stay valid until this returns.
    if (onGuiThread()) {
        SnooperPost::now(SnooperPost::settings, [&](SettingsSnooper* s) {
            s->snoopedSettingsChanged(settingsAsset, version, settings);
        });
        return;
    }
    // Copied before returning, since the caller may change or free its Settings before delivery.
    // One copy serves the whole walk, so a snooper that modifies it changes what the next one
    // sees.
    const std::shared_ptr<Settings> copy = copyOf(settings);
    SnooperPost::post(SnooperPost::settings, [settingsAsset, version, copy](SettingsSnooper* s) {
        s->snoopedSettingsChanged(settingsAsset, version, copy.get());
    });
}

void SnooperHub::postSettingsChanged(const QList<DbID>& versions, Settings* settings)
{
    if (onGuiThread()) {
        SnooperPost::now(SnooperPost::settings,
                         [&](SettingsSnooper* s) { s->snoopedSettingsChanged(versions, settings); });
        return;
    }
    const std::shared_ptr<Settings> copy = copyOf(settings);
    SnooperPost::post(SnooperPost::settings,
                      [versions, copy](SettingsSnooper* s) { s->snoopedSettingsChanged(versions, copy.get()); });
}

void SnooperHub::postVersionsMastersDirty(const QList<DbID>& versions)
{
    // Needs no separate GUI branch: capturing a QList by value only shares its data.
    SnooperPost::post(SnooperPost::settings,
                      [versions](SettingsSnooper* s) { s->snoopedVersionsMastersDirty(versions); });
}

void SnooperHub::postContainerChildrenAdded(const AssetPtr<ContainerAsset>& container,
                                            const QList<ContainerChildItem>& items)
{
    SnooperPost::post(SnooperPost::containers, [container, items](ContainerSnooper* s) {
        s->snoopedContainerChildrenAdded(container, items);
    });
}

void SnooperHub::postContainerChildrenRemoved(const AssetPtr<ContainerAsset>& container,
                                              const QList<ContainerChildItem>& items)
{
    SnooperPost::post(SnooperPost::containers, [container, items](ContainerSnooper* s) {
        s->snoopedContainerChildrenRemoved(container, items);
    });
}

void SnooperHub::postContainerUserOrderChanged(DbID container)
{
    SnooperPost::post(SnooperPost::containers,
                      [container](ContainerSnooper* s) { s->snoopedContainerUserOrderChanged(container); });
}

void SnooperHub::postStackStateChanged(const DbID& stack, bool open)
{
    // The id arrives by reference but is captured by value, so a queued call does not refer to the
    // caller's variable.
    SnooperPost::post(SnooperPost::stacks, [stack, open](StackSnooper* s) { s->snoopedStackStateChanged(stack, open); });
}

// ---------------------------------------------------------------- registration

void SnooperHub::addSettingsSnooper(SettingsSnooper* s)
{
    QMutexLocker lock(&m_mutex);
    // Duplicates are not filtered: a snooper added twice is called twice and needs two removals.
    m_settingsSnoopers.append(s);
}

void SnooperHub::removeSettingsSnooper(SettingsSnooper* s)
{
    QMutexLocker lock(&m_mutex);
    // Drops the first match only, and does nothing if the snooper is not listed.
    m_settingsSnoopers.removeOne(s);
}

void SnooperHub::addContainerSnooper(ContainerSnooper* s)
{
    QMutexLocker lock(&m_mutex);
    m_containerSnoopers.append(s);
}

void SnooperHub::removeContainerSnooper(ContainerSnooper* s)
{
    QMutexLocker lock(&m_mutex);
    m_containerSnoopers.removeOne(s);
}

void SnooperHub::addStackSnooper(StackSnooper* s)
{
    QMutexLocker lock(&m_mutex);
    m_stackSnoopers.append(s);
}

void SnooperHub::removeStackSnooper(StackSnooper* s)
{
    QMutexLocker lock(&m_mutex);
    m_stackSnoopers.removeOne(s);
}

// ---------------------------------------------------------------- snooper bases

SettingsSnooper::SettingsSnooper() { SnooperHub::the()->addSettingsSnooper(this); }
SettingsSnooper::~SettingsSnooper() { SnooperHub::the()->removeSettingsSnooper(this); }
// The defaults do nothing, so a subclass overrides just what it needs. The hub calls through the
// base pointer, so overriding one overload of snoopedSettingsChanged leaves the other reachable.
void SettingsSnooper::snoopedSettingsChanged(const AssetPtr<SettingsAsset>&, const AssetPtr<VersionAsset>&, Settings*)
{
}
void SettingsSnooper::snoopedRandomChanged() {}
void SettingsSnooper::snoopedSettingsChanged(const QList<DbID>&, Settings*) {}
void SettingsSnooper::snoopedVersionsMastersDirty(const QList<DbID>&) {}

ContainerSnooper::ContainerSnooper() { SnooperHub::the()->addContainerSnooper(this); }
ContainerSnooper::~ContainerSnooper() { SnooperHub::the()->removeContainerSnooper(this); }
void ContainerSnooper::snoopedContainerChildrenAdded(const AssetPtr<ContainerAsset>&, const QList<ContainerChildItem>&) {}
void ContainerSnooper::snoopedContainerChildrenRemoved(const AssetPtr<ContainerAsset>&,
                                                       const QList<ContainerChildItem>&)
{
}
void ContainerSnooper::snoopedContainerUserOrderChanged(DbID) {}

StackSnooper::StackSnooper() { SnooperHub::the()->addStackSnooper(this); }
StackSnooper::~StackSnooper() { SnooperHub::the()->removeStackSnooper(this); }
void StackSnooper::snoopedStackStateChanged(const DbID&, bool) {}
