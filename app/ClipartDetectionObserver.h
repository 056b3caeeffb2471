// Lets a widget follow the process-wide clip-art detection switch. Registered with the
// environment's callback list under its address from the end of its construction to the start
// of its destruction, so it is neither copied nor moved.
#pragma once

#include "Environment.h"

#include <functional>
#include <utility>

class ClipartDetectionObserver {
public:
    explicit ClipartDetectionObserver(std::function<void(bool)> callback)
        : m_callback(std::move(callback))
    {
        Environment::addClipartDetectionObserver(this, [this](bool enabled) { observe(enabled); });
    }

    ~ClipartDetectionObserver() { Environment::removeClipartDetectionObserver(this); }

    ClipartDetectionObserver(const ClipartDetectionObserver&) = delete;
    ClipartDetectionObserver& operator=(const ClipartDetectionObserver&) = delete;

    // The callback is required: an empty one throws std::bad_function_call here.
    void observe(bool enabled) { m_callback(enabled); }

private:
    std::function<void(bool)> m_callback;
};
