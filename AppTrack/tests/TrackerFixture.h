// Reading what a tracker stored: the JSON events of a store file, parsed.
#pragma once

#include "Persister.h"

#include <json/json.h>

#include <string>
#include <vector>

inline std::vector<Json::Value> storedEvents(const std::string& dbPath)
{
    std::vector<Json::Value> events;
    Persister store(dbPath);
    Json::Reader reader;
    for (const std::string& text : store.getEvents()) {
        Json::Value v;
        reader.parse(text, v);
        events.push_back(v);
    }
    return events;
}

inline bool isDigits(const std::string& s)
{
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}
