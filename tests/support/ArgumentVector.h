#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

// An argument list as exec and posix_spawn take it, owning its strings.
class ArgumentVector
{
public:
    explicit ArgumentVector (const juce::StringArray& args)
    {
        for (const auto& arg : args)
            storage.push_back (arg.toStdString());

        for (auto& arg : storage)
            pointers.push_back (arg.data());

        pointers.push_back (nullptr);
    }

    char* const* data() { return pointers.data(); }
    const char* program() const { return pointers.front(); }

private:
    std::vector<std::string> storage;
    std::vector<char*> pointers;
};
