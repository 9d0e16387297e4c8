// CComObject<I>: the reference counting every stand-in's COM-style object shares.
//
// I is an interface with QueryInterface, AddRef and Release (IUnknown's three). The object
// starts with one reference, the creator's; the Release that takes the count to zero
// deletes it. QueryInterface hands out nothing: no caller asks one object for another
// interface. The interface's own types (HRESULT, REFIID, ULONG) are read from its methods,
// so this header needs none of the platform's headers.
#pragma once

#include <cstdint>

namespace base {

namespace detail {
template <class F>
struct CQueryInterfaceSig;
template <class C, class R, class Id>
struct CQueryInterfaceSig<R (C::*)(Id, void**)> {
    using Result = R;
    using Iid = Id;
};
template <class F>
struct CResultOf;
template <class C, class R>
struct CResultOf<R (C::*)()> {
    using Type = R;
};
} // namespace detail

template <class I>
class CComObject : public I {
    using Qi = detail::CQueryInterfaceSig<decltype(&I::QueryInterface)>;
    using Count = typename detail::CResultOf<decltype(&I::AddRef)>::Type;

public:
    // E_NOINTERFACE, the documented result for an interface an object does not offer.
    static constexpr std::uint32_t kNoInterface = 0x80004002u;

    typename Qi::Result QueryInterface(typename Qi::Iid, void** ppvObject) override
    {
        if (ppvObject)
            *ppvObject = nullptr;
        return static_cast<typename Qi::Result>(kNoInterface);
    }
    Count AddRef() override { return ++m_refs; }
    Count Release() override
    {
        const Count left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    Count m_refs = 1;
};

} // namespace base
