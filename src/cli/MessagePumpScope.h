#pragma once

#include "platform/SystemServices.h"

namespace tambrix::cli {

// Installs a message pump on the services for as long as the object lives, and takes it away again when
// it goes, also when an exception ends the scope, so that the services never dispatch to a pump that is
// gone.
class MessagePumpScope {
public:
    MessagePumpScope(platform::SystemServices& services, platform::MessagePump& pump) : m_services(services) {
        m_services.setMessagePump(&pump);
    }
    ~MessagePumpScope() { m_services.setMessagePump(nullptr); }
    MessagePumpScope(const MessagePumpScope&) = delete;
    MessagePumpScope& operator=(const MessagePumpScope&) = delete;

private:
    platform::SystemServices& m_services;
};

} // namespace tambrix::cli
