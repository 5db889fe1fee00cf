/*
 * Registers one service with the avahi daemon over DNS-SD and keeps the entry in step with what
 * was last asked for. The first publish() starts avahi's thread and a client on it; the entry is
 * made once that client reports that it runs, so a daemon that starts late is served too. Later
 * calls change the entry under the poll's lock, because the callbacks use the same request, name
 * and group from avahi's thread. Outcomes reach listeners as queued messages. Without
 * OPENFRAME_AVAHI, publish() reports that and withdraw() does nothing.
 */
#include "remote/discovery.h"

#include <QMetaObject>

#if defined(OPENFRAME_AVAHI)
#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>
#endif

namespace openframe::remote {

namespace {

constexpr const char* kServiceType = "_scpi-raw._tcp";

// Told from the event loop, never from inside publish(): whoever listens may
// connect only after the server started publishing.
void tell(Discovery* discovery, const QString& text) {
    // The discovery object is the context of the queued call, so the signal is emitted in that
    // object's thread, and Qt drops a call still waiting when the object is destroyed.
    QMetaObject::invokeMethod(
        discovery, [discovery, text] { emit discovery->message(text); }, Qt::QueuedConnection);
}

}  // namespace

std::string advertised_name(const std::string& host) {
    return "OpenFrame Generator board on " + host;
}

#if defined(OPENFRAME_AVAHI)

// The daemon's client runs in avahi's own thread; everything that touches
// it from Qt's thread holds the poll's lock, and what it says comes back to
// Qt's thread as a queued signal.
struct Discovery::Avahi {
    Discovery* owner = nullptr;
    AvahiThreadedPoll* poll = nullptr;
    AvahiClient* client = nullptr;
    AvahiEntryGroup* group = nullptr;
    Advertised service;
    std::string name;  // as published, after any clash
    // Set by publish() and cleared by withdraw(); it decides whether on_client() enters the
    // service when the client starts running, so a withdrawn service stays out after a daemon
    // restart.
    bool wanted = false;
    bool told_no_daemon = false;

    void say(const std::string& text) const { tell(owner, QString::fromStdString(text)); }

    AvahiStringList* txt() const {
        return avahi_string_list_new("txtvers=1", ("Manufacturer=" + service.manufacturer).c_str(),
                                     ("Model=" + service.model).c_str(),
                                     ("SerialNumber=" + service.serial).c_str(),
                                     ("FirmwareVersion=" + service.firmware).c_str(), nullptr);
    }

    // With the poll's lock held, or from avahi's thread.
    void add() {
        if (client == nullptr || avahi_client_get_state(client) != AVAHI_CLIENT_S_RUNNING) {
            return;
        }
        if (group == nullptr) {
            group = avahi_entry_group_new(client, &Avahi::on_group, this);
            if (group == nullptr) {
                say(std::string("discovery: ") + avahi_strerror(avahi_client_errno(client)));
                return;
            }
        }
        // A filled group is already registered or on its way, and adding the service again would
        // clash with itself. Callers that want a fresh entry reset the group first.
        if (!avahi_entry_group_is_empty(group)) {
            return;
        }
        AvahiStringList* fields = txt();
        // A collision returned here is with a service on this same host; one with another machine
        // shows up later, in on_group().
        const int error = avahi_entry_group_add_service_strlst(
            group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags{}, name.c_str(),
            kServiceType, nullptr, nullptr, service.port, fields);
        avahi_string_list_free(fields);
        if (error == AVAHI_ERR_COLLISION) {
            rename();
            return;
        }
        if (error < 0 || avahi_entry_group_commit(group) < 0) {
            say(std::string("discovery: ") + avahi_strerror(avahi_client_errno(client)));
        }
    }

    // Works together with add(), which may come back here, so names are tried until one is free:
    // "X" becomes "X #2", then "X #3". Without the reset, add() would find the group still filled
    // after a clash on the network and return.
    void rename() {
        char* other = avahi_alternative_service_name(name.c_str());
        name = other;
        avahi_free(other);
        say("discovery: the name was taken; now \"" + name + "\"");
        avahi_entry_group_reset(group);
        add();
    }

    // Changes the TXT fields in place, without taking the service off the network. After a
    // withdraw() the group is empty, so the same request goes through add() and is entered anew.
    void update_fields() {
        if (group == nullptr || avahi_entry_group_is_empty(group)) {
            add();
            return;
        }
        AvahiStringList* fields = txt();
        avahi_entry_group_update_service_txt_strlst(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                                    AvahiPublishFlags{}, name.c_str(), kServiceType,
                                                    nullptr, fields);
        avahi_string_list_free(fields);
    }

    static void on_group(AvahiEntryGroup* g, AvahiEntryGroupState state, void* data) {
        auto* self = static_cast<Avahi*>(data);
        self->group = g;
        if (state == AVAHI_ENTRY_GROUP_ESTABLISHED) {
            self->say("discovery: published \"" + self->name + "\" as " + kServiceType +
                      " on port " + std::to_string(self->service.port));
        } else if (state == AVAHI_ENTRY_GROUP_COLLISION) {
            self->rename();
        } else if (state == AVAHI_ENTRY_GROUP_FAILURE) {
            self->say(std::string("discovery: ") +
                      avahi_strerror(avahi_client_errno(avahi_entry_group_get_client(g))));
        }
    }

    static void on_client(AvahiClient* c, AvahiClientState state, void* data) {
        auto* self = static_cast<Avahi*>(data);
        // The first call can come from inside avahi_client_new(), before publish() has the
        // pointer, and add() needs it to make the group.
        self->client = c;
        switch (state) {
            case AVAHI_CLIENT_S_RUNNING:
                if (self->wanted) {
                    self->add();
                }
                break;
            case AVAHI_CLIENT_S_COLLISION:
            case AVAHI_CLIENT_S_REGISTERING:
                if (self->group != nullptr) {
                    // The host's own name is being settled, so the records that point to it are
                    // taken back. The emptied group lets add() enter them again once the client
                    // runs.
                    avahi_entry_group_reset(self->group);
                }
                break;
            case AVAHI_CLIENT_FAILURE:
            case AVAHI_CLIENT_CONNECTING:
                // The daemon went away or is not there yet: the client waits
                // for it (AVAHI_CLIENT_NO_FAIL) and publishes when it comes.
                if (!self->told_no_daemon) {
                    self->told_no_daemon = true;
                    self->say(
                        "discovery: no avahi daemon runs here; serving without being "
                        "findable on the network");
                }
                self->group = nullptr;
                break;
        }
    }
};

Discovery::Discovery(QObject* parent) : QObject(parent), avahi_(std::make_unique<Avahi>()) {
    avahi_->owner = this;
}

Discovery::~Discovery() {
    if (avahi_->poll != nullptr) {
        // The thread is stopped first so that no callback runs while the client is freed; the
        // client goes before the poll it is attached to.
        avahi_threaded_poll_stop(avahi_->poll);
        if (avahi_->client != nullptr) {
            avahi_client_free(avahi_->client);  // frees its groups too
        }
        avahi_threaded_poll_free(avahi_->poll);
    }
}

void Discovery::publish(const Advertised& service) {
    Avahi& a = *avahi_;
    if (a.poll == nullptr) {
        a.service = service;
        a.name = service.name;
        a.wanted = true;
        a.poll = avahi_threaded_poll_new();
        if (a.poll == nullptr) {
            tell(this, QStringLiteral("discovery: cannot start avahi's thread"));
            return;
        }
        int error = 0;
        a.client = avahi_client_new(avahi_threaded_poll_get(a.poll), AVAHI_CLIENT_NO_FAIL,
                                    &Avahi::on_client, &a, &error);
        if (a.client == nullptr) {
            const QString why = error == AVAHI_ERR_NO_DAEMON
                                    ? QStringLiteral("no avahi daemon runs here")
                                    : QString::fromUtf8(avahi_strerror(error));
            tell(this, QStringLiteral("discovery: ") + why +
                           QStringLiteral("; serving without being findable on the network"));
            return;
        }
        avahi_threaded_poll_start(a.poll);
        return;
    }
    avahi_threaded_poll_lock(a.poll);
    // The requested names are compared, not the published one: if "X" went out as "X #2", asking
    // for "X" on the same port again updates the fields and keeps "X #2".
    const bool same_name = a.service.name == service.name && a.service.port == service.port;
    a.service = service;
    a.wanted = true;
    if (same_name) {
        a.update_fields();
    } else {
        a.name = service.name;
        if (a.group != nullptr) {
            avahi_entry_group_reset(a.group);
        }
        a.add();
    }
    avahi_threaded_poll_unlock(a.poll);
}

void Discovery::withdraw() {
    Avahi& a = *avahi_;
    if (a.poll == nullptr) {
        return;
    }
    avahi_threaded_poll_lock(a.poll);
    a.wanted = false;
    if (a.group != nullptr) {
        avahi_entry_group_reset(a.group);
    }
    avahi_threaded_poll_unlock(a.poll);
}

#else

// Empty but defined, because the unique_ptr in the class needs a complete type where it is
// destroyed.
struct Discovery::Avahi {};

Discovery::Discovery(QObject* parent) : QObject(parent) {}

Discovery::~Discovery() = default;

void Discovery::publish(const Advertised&) {
    tell(this,
         QStringLiteral(
             "discovery: built without avahi; serving without being findable on the network"));
}

void Discovery::withdraw() {}

#endif

}  // namespace openframe::remote
