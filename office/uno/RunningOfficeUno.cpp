// The UNO client of the running office: a urp bridge over the extension's
// pipe, the presentation the user works in, and its exports. Loaded at run
// time by connectRunningOffice(); nothing here is linked into a program.
//
// A urp call blocks its thread until the office answers. Each remote call runs
// on a thread of its own while the caller waits with a limit; when the limit
// passes, the connection is closed and the bridge disposed, which ends the
// pending call, and the link is over.
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/connection/XConnection.hpp>
#include <com/sun/star/container/NoSuchElementException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/document/XExporter.hpp>
#include <com/sun/star/document/XFilter.hpp>
#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/drawing/XDrawPages.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/IndexOutOfBoundsException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <condition_variable>
#include <cppuhelper/bootstrap.hxx>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <osl/file.hxx>
#include <rtl/bootstrap.hxx>
#include <rtl/ustring.hxx>
#include <thread>

#include "office/RunningOffice.h"

namespace lanterra::office {
namespace {

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;

#ifndef LANTERRA_OFFICE_PROGRAM
#define LANTERRA_OFFICE_PROGRAM "/usr/lib/libreoffice/program"
#endif

constexpr const char* kPresentationService = "com.sun.star.presentation.PresentationDocument";
// How often a connection dropped while it is set up is made anew.
constexpr int kConnectAttempts = 3;
// What waiting for the call's thread after the link was cut may still take.
constexpr std::chrono::milliseconds kUnwindLimit{2000};

OUString toOUString(const std::string& s) {
    return OUString(s.data(), static_cast<sal_Int32>(s.size()), RTL_TEXTENCODING_UTF8);
}

std::string toString(const OUString& s) {
    const rtl::OString utf8 = rtl::OUStringToOString(s, RTL_TEXTENCODING_UTF8);
    return std::string(utf8.getStr(), static_cast<size_t>(utf8.getLength()));
}

// file:// URL of a host path, as the office writes it.
OUString fileUrlOf(const std::string& hostPath) {
    OUString url;
    if (osl::FileBase::getFileURLFromSystemPath(toOUString(hostPath), url) !=
        osl::FileBase::E_None) {
        throw css::uno::RuntimeException("not a path the office can write: " +
                                         toOUString(hostPath));
    }
    return url;
}

css::beans::PropertyValue property(const char* name, const css::uno::Any& value) {
    css::beans::PropertyValue p;
    p.Name = OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

// The SDK's Sequence has no list constructor outside the office's own build.
css::uno::Sequence<css::beans::PropertyValue> properties(
    std::initializer_list<css::beans::PropertyValue> list) {
    return css::uno::Sequence<css::beans::PropertyValue>(list.begin(),
                                                         static_cast<sal_Int32>(list.size()));
}

// The local UNO world the bridge needs: the office's type libraries and the
// connector and bridge services. Made once per process; the office's own
// bootstrap files name them relative to its program folder.
Reference<css::uno::XComponentContext> localContext(std::string& error) {
    static std::mutex mutex;
    static Reference<css::uno::XComponentContext> context;
    static std::string failure;
    std::lock_guard lock(mutex);
    if (context.is() || !failure.empty()) {
        error = failure;
        return context;
    }
    try {
        const OUString program = OUString("file://") + LANTERRA_OFFICE_PROGRAM;
        // unorc names the base type and service libraries; the interfaces of
        // documents and filters are in the office's types folder.
        rtl::Bootstrap::set("URE_MORE_TYPES", "<" + program + "/types>*");
        rtl::Bootstrap::set("URE_MORE_SERVICES", "");
        context = cppu::defaultBootstrap_InitialComponentContext(program + "/unorc");
    } catch (const css::uno::Exception& e) {
        failure = "cannot start the UNO runtime: " + toString(e.Message);
    } catch (const std::exception& e) {
        failure = std::string("cannot start the UNO runtime: ") + e.what();
    }
    if (!context.is() && failure.empty()) failure = "cannot start the UNO runtime";
    error = failure;
    return context;
}

// The office's objects one link holds. A call's thread keeps them alive, so
// that a call cut off by its limit never outlives what it uses.
struct Session {
    std::mutex mutex;
    Reference<css::connection::XConnection> connection;
    Reference<css::lang::XComponent> bridge;
    Reference<css::uno::XComponentContext> remote;
    Reference<css::frame::XModel> document;

    Reference<css::uno::XComponentContext> context() {
        std::lock_guard lock(mutex);
        if (!remote.is()) throw css::lang::DisposedException("the link is closed");
        return remote;
    }
    Reference<css::frame::XModel> model() {
        std::lock_guard lock(mutex);
        if (!document.is()) throw css::uno::RuntimeException("no presentation is bound");
        return document;
    }
    Reference<css::container::XIndexAccess> pages() {
        Reference<css::drawing::XDrawPagesSupplier> supplier(model(), UNO_QUERY_THROW);
        return Reference<css::container::XIndexAccess>(supplier->getDrawPages(), UNO_QUERY_THROW);
    }
    // Closes the pipe and disposes the bridge: pending calls end with an error.
    void cut() {
        Reference<css::connection::XConnection> wire;
        Reference<css::lang::XComponent> urp;
        {
            std::lock_guard lock(mutex);
            wire = std::move(connection);
            urp = std::move(bridge);
            connection.clear();
            bridge.clear();
            remote.clear();
            document.clear();
        }
        try {
            if (urp.is()) urp->dispose();
        } catch (...) {
        }
        try {
            if (wire.is()) wire->close();
        } catch (...) {
        }
    }
};

// One call's outcome, shared by the caller and the thread that runs it.
struct CallState {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    Status status = Status::Failed;
    std::string error;
};

bool isPresentation(const Reference<css::frame::XModel>& model) {
    Reference<css::lang::XServiceInfo> info(model, UNO_QUERY);
    return info.is() && info->supportsService(OUString::createFromAscii(kPresentationService));
}

class UnoLink : public RunningOfficeLink {
  public:
    explicit UnoLink(const RunningOfficeLimits& limits)
        : limits_(limits), session_(std::make_shared<Session>()) {}
    ~UnoLink() override { session_->cut(); }

    // connection: "<connection>;<protocol>;<object name>", as an acceptor's
    // argument and a UNO URL without "uno:" write it.
    Status connect(const std::string& connection) {
        const auto first = connection.find(';');
        const auto second = first == std::string::npos ? first : connection.find(';', first + 1);
        if (second == std::string::npos || connection.find(';', second + 1) != std::string::npos)
            return fail(Status::InvalidArgument, "not a UNO connection: " + connection);
        const std::string wireText = connection.substr(0, first);
        const std::string protocol = connection.substr(first + 1, second - first - 1);
        const std::string object = connection.substr(second + 1);
        std::string error;
        auto local = localContext(error);
        if (!local.is()) return fail(Status::NotRunning, error);
        return call(limits_.connect, [local, wireText, protocol, object](Session& session) {
            auto wire = css::connection::Connector::create(local)->connect(toOUString(wireText));
            {
                std::lock_guard lock(session.mutex);
                session.connection = wire;
            }
            auto bridge = css::bridge::BridgeFactory::create(local)->createBridge(
                "", toOUString(protocol), wire, Reference<css::bridge::XInstanceProvider>());
            {
                std::lock_guard lock(session.mutex);
                session.bridge.set(bridge, UNO_QUERY);
            }
            Reference<css::uno::XComponentContext> remote(bridge->getInstance(toOUString(object)),
                                                          UNO_QUERY_THROW);
            std::lock_guard lock(session.mutex);
            session.remote = remote;
        });
    }

    Status bindActivePresentation(RunningDocument& document) override {
        auto found = std::make_shared<RunningDocument>();
        const Status s = call(limits_.query, [found](Session& session) {
            auto desktop = css::frame::Desktop::create(session.context());
            Reference<css::frame::XModel> model(desktop->getCurrentComponent(), UNO_QUERY);
            if (!isPresentation(model)) {
                model.clear();
                auto all = desktop->getComponents()->createEnumeration();
                while (!model.is() && all->hasMoreElements()) {
                    Reference<css::frame::XModel> next(all->nextElement(), UNO_QUERY);
                    if (isPresentation(next)) model = next;
                }
            }
            if (!model.is()) {
                throw css::container::NoSuchElementException(
                    "no presentation is open in the office");
            }
            found->url = toString(model->getURL());
            if (Reference<css::frame::XTitle> title{model, UNO_QUERY}; title.is())
                found->title = toString(title->getTitle());
            std::lock_guard lock(session.mutex);
            session.document = model;
        });
        if (s == Status::Ok) document = *found;
        return s;
    }

    Result<bool> modified() override {
        auto value = std::make_shared<bool>(false);
        const Status s = call(limits_.query, [value](Session& session) {
            Reference<css::util::XModifiable> m(session.model(), UNO_QUERY_THROW);
            *value = m->isModified();
        });
        return s == Status::Ok ? Result<bool>::success(*value) : Result<bool>::failure(s);
    }

    Result<int32_t> slideCount() override {
        auto value = std::make_shared<int32_t>(0);
        const Status s = call(limits_.query,
                              [value](Session& session) { *value = session.pages()->getCount(); });
        return s == Status::Ok ? Result<int32_t>::success(*value) : Result<int32_t>::failure(s);
    }

    Status exportPdf(const std::string& hostPath) override {
        return call(limits_.work, [hostPath](Session& session) {
            Reference<css::frame::XStorable> storable(session.model(), UNO_QUERY_THROW);
            const auto filterData =
                properties({property("ExportHiddenSlides", css::uno::Any(true))});
            const auto args =
                properties({property("FilterName", css::uno::Any(OUString("impress_pdf_Export"))),
                            property("FilterData", css::uno::Any(filterData)),
                            property("Overwrite", css::uno::Any(true))});
            storable->storeToURL(fileUrlOf(hostPath), args);
        });
    }

    Status exportSlidePng(int32_t index, const std::string& hostPath, int32_t width,
                          int32_t height) override {
        return call(limits_.work, [index, hostPath, width, height](Session& session) {
            auto all = session.pages();
            if (index < 0 || index >= all->getCount())
                throw css::lang::IndexOutOfBoundsException("no such slide");
            Reference<css::lang::XComponent> page(all->getByIndex(index), UNO_QUERY_THROW);
            auto remote = session.context();
            Reference<css::document::XExporter> exporter(
                remote->getServiceManager()->createInstanceWithContext(
                    "com.sun.star.drawing.GraphicExportFilter", remote),
                UNO_QUERY_THROW);
            exporter->setSourceDocument(page);
            const auto filterData = properties({property("PixelWidth", css::uno::Any(width)),
                                                property("PixelHeight", css::uno::Any(height))});
            const auto args =
                properties({property("URL", css::uno::Any(fileUrlOf(hostPath))),
                            property("MediaType", css::uno::Any(OUString("image/png"))),
                            property("FilterData", css::uno::Any(filterData))});
            Reference<css::document::XFilter> filter(exporter, UNO_QUERY_THROW);
            if (!filter->filter(args)) throw css::uno::RuntimeException("the export failed");
        });
    }

    std::string lastError() const override {
        std::lock_guard lock(mutex_);
        return lastError_;
    }

  private:
    Status fail(Status s, std::string error) {
        std::lock_guard lock(mutex_);
        lastError_ = std::move(error);
        return s;
    }

    // Runs work on a thread of its own and waits at most limit for it.
    Status call(std::chrono::milliseconds limit, std::function<void(Session&)> work) {
        {
            std::lock_guard lock(mutex_);
            if (ended_ != Status::Ok) return ended_;
        }
        auto state = std::make_shared<CallState>();
        try {
            std::thread([state, session = session_, work = std::move(work)] {
                // A write to an office that went away must fail the call, not
                // end the program: SIGPIPE stays blocked on this thread and on
                // the bridge's threads it starts, which inherit the mask.
                sigset_t brokenPipe;
                sigemptyset(&brokenPipe);
                sigaddset(&brokenPipe, SIGPIPE);
                pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
                Status status = Status::Ok;
                std::string error;
                try {
                    work(*session);
                } catch (const css::lang::DisposedException& e) {
                    status = Status::ObjectGone;
                    error = "the office went away: " + toString(e.Message);
                } catch (const css::connection::NoConnectException& e) {
                    status = Status::NotRunning;
                    error = "no office answers: " + toString(e.Message);
                } catch (const css::container::NoSuchElementException& e) {
                    status = Status::NotRunning;
                    error = toString(e.Message);
                } catch (const css::lang::IndexOutOfBoundsException& e) {
                    status = Status::InvalidArgument;
                    error = toString(e.Message);
                } catch (const css::uno::Exception& e) {
                    status = Status::Failed;
                    error = toString(e.Message);
                } catch (const std::exception& e) {
                    status = Status::Failed;
                    error = e.what();
                } catch (...) {
                    status = Status::Failed;
                    error = "unknown failure";
                }
                std::lock_guard lock(state->mutex);
                state->status = status;
                state->error = std::move(error);
                state->finished = true;
                state->done.notify_all();
            }).detach();
        } catch (const std::system_error& e) {
            return fail(Status::Failed, e.what());
        }
        std::unique_lock lock(state->mutex);
        if (!state->done.wait_for(lock, limit, [&] { return state->finished; })) {
            lock.unlock();
            session_->cut();
            lock.lock();
            // The cut ends the pending call: its answer is no longer awaited,
            // but a caller that moves on at once should find the office's
            // objects let go.
            state->done.wait_for(lock, kUnwindLimit, [&] { return state->finished; });
            end(Status::Timeout);
            return fail(Status::Timeout, "the office did not answer within " +
                                             std::to_string(limit.count()) + " ms");
        }
        if (state->status == Status::ObjectGone) {
            session_->cut();
            end(Status::ObjectGone);
        }
        if (state->status != Status::Ok) return fail(state->status, state->error);
        return Status::Ok;
    }

    void end(Status why) {
        std::lock_guard lock(mutex_);
        if (ended_ == Status::Ok) ended_ = why;
    }

    RunningOfficeLimits limits_;
    std::shared_ptr<Session> session_;
    mutable std::mutex mutex_;
    Status ended_ = Status::Ok;
    std::string lastError_;
};

void copyError(const std::string& text, char* error, size_t errorSize) {
    if (!error || errorSize == 0) return;
    const size_t n = std::min(text.size(), errorSize - 1);
    std::memcpy(error, text.data(), n);
    error[n] = '\0';
}

}  // namespace
}  // namespace lanterra::office

extern "C" __attribute__((visibility("default"))) lanterra::office::RunningOfficeLink*
lanterra_office_connect(const char* connection, const lanterra::office::RunningOfficeLimits* limits,
                        char* error, size_t errorSize) {
    using namespace lanterra::office;
    try {
        if (!connection || !limits) {
            copyError("no connection given", error, errorSize);
            return nullptr;
        }
        // Now and then, most often on a busy machine, the office drops a new
        // connection while it is set up: the bridge is disposed during its
        // first call. The office is there; a fresh connection is worth a few
        // more tries within the connect limit.
        const auto deadline = std::chrono::steady_clock::now() + limits->connect;
        for (int attempt = 1;; ++attempt) {
            RunningOfficeLimits left = *limits;
            left.connect = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        deadline - std::chrono::steady_clock::now()),
                                    std::chrono::milliseconds(1));
            auto link = std::make_unique<UnoLink>(left);
            const Status s = link->connect(connection);
            if (s == Status::Ok) return link.release();
            if (s != Status::ObjectGone || attempt == kConnectAttempts ||
                std::chrono::steady_clock::now() >= deadline) {
                copyError(link->lastError(), error, errorSize);
                return nullptr;
            }
        }
    } catch (const std::exception& e) {
        copyError(e.what(), error, errorSize);
        return nullptr;
    } catch (...) {
        copyError("cannot connect to the office", error, errorSize);
        return nullptr;
    }
}
