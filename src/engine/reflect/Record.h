// Plain records inside components (a shared fire-parameter block, one entry of a pool list)
// described like components: `static void Describe(RecordDescription<R>& d)` with Field and
// State. A record is written in level files as a JSON object of its fields.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/reflect/FieldTraits.h"

namespace engine {

// The table of R's members that FieldTraits walks to read, write and copy a record. R::Describe
// fills it through Field and State.
template <class R>
class RecordDescription {
public:
    // One member with its type erased: the functions capture the member pointer, so entries of
    // different types fit in one vector. `copy` is empty for a working field.
    struct Entry {
        std::string name;
        bool isState;
        std::function<void(R&, const Json&, ReadContext&)> read;
        std::function<Json(const R&)> write;
        std::function<void(R&, const R&, const CloneMap&)> copy;
    };

    template <class V>
    void Field(const char* name, V R::*member) {
        Add(name, member, false);
    }
    template <class V>
    void State(const char* name, V R::*member) {
        Add(name, member, true);
    }

    const std::vector<Entry>& entries() const { return entries_; }

    // Built on the first call and shared from then on, so R::Describe must not depend on anything
    // that changes later.
    static const RecordDescription& Get() {
        static const RecordDescription description = [] {
            RecordDescription d;
            R::Describe(d);
            return d;
        }();
        return description;
    }

private:
    template <class V>
    void Add(const char* name, V R::*member, bool isState) {
        Entry e{name, isState, nullptr, nullptr, nullptr};
        e.read = [member](R& r, const Json& j, ReadContext& c) { FieldTraits<V>::Read(r.*member, j, c); };
        e.write = [member](const R& r) { return FieldTraits<V>::Write(r.*member); };
        // Left empty for State members, which is how Copy knows to skip them.
        if (!isState)
            e.copy = [member](R& dst, const R& src, const CloneMap& map) { CopyField(dst.*member, src.*member, map); };
        entries_.push_back(std::move(e));
    }
    std::vector<Entry> entries_;
};

// Selects the FieldTraits below for any type with a suitable static Describe, so a record may hold
// another record as a field.
template <class R>
concept DescribedRecord = requires(RecordDescription<R>& d) {
    R::Describe(d);
};

template <DescribedRecord R>
struct FieldTraits<R> {
    // Visits the keys present in the JSON, so a field the file leaves out keeps the value `v`
    // already had. A failure throws midway, with earlier keys already stored.
    static void Read(R& v, const Json& j, ReadContext& c) {
        if (!j.is_object()) c.Fail("an object of fields", j);
        const auto& entries = RecordDescription<R>::Get().entries();
        for (auto it = j.begin(); it != j.end(); ++it) {
            // Covers the lookup and the nested read, so errors from either point at this key.
            ReadContext::Step step(c, it.key());
            const typename RecordDescription<R>::Entry* found = nullptr;
            for (const auto& e : entries)
                if (e.name == it.key()) found = &e;
            if (!found) {
                // Working fields are left out of the suggestions because the check below refuses
                // them.
                std::string known;
                for (const auto& e : entries)
                    if (!e.isState) known += (known.empty() ? "" : ", ") + e.name;
                c.FailWith("unknown field " + Quoted(it.key()) + " (expected " + known + ")");
            }
            if (found->isState) c.FailWith(Quoted(it.key()) + " is a working field and cannot be set");
            found->read(v, it.value(), c);
        }
    }
    // Writes working fields as well, which Read refuses, so the output of a record with State
    // members cannot be read back through Read.
    static Json Write(const R& v) {
        Json out = Json::object();
        for (const auto& e : RecordDescription<R>::Get().entries()) out[e.name] = e.write(v);
        return out;
    }
    // Working fields of `dst` keep their own values.
    static void Copy(R& dst, const R& src, const CloneMap& map) {
        for (const auto& e : RecordDescription<R>::Get().entries())
            if (e.copy) e.copy(dst, src, map);
    }
};

}  // namespace engine
