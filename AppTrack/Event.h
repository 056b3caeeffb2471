// The three kinds of usage event in typed form: plain (category and name), numeric (with a
// value) and text (with a text). Plain copyable records.
#pragma once

#include <string>

class Event {
public:
    Event(std::string category, std::string name) : m_category(std::move(category)), m_name(std::move(name)) {}
    const std::string& GetCategory() const { return m_category; }
    const std::string& GetName() const { return m_name; }

private:
    std::string m_category;
    std::string m_name;
};

class NumEvent : public Event {
public:
    NumEvent(std::string category, std::string name, double value)
        : Event(std::move(category), std::move(name)), m_value(value)
    {
    }
    double GetValue() const { return m_value; }

private:
    double m_value;
};

class TxtEvent : public Event {
public:
    TxtEvent(std::string category, std::string name, std::string text)
        : Event(std::move(category), std::move(name)), m_text(std::move(text))
    {
    }
    const std::string& GetText() const { return m_text; }

private:
    std::string m_text;
};
