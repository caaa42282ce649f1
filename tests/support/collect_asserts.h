// wx assertions raised while one of these lives are collected instead of stopping the test, and
// reported as the test's failures when it goes.
#pragma once

#include <gtest/gtest.h>
#include <wx/debug.h>
#include <wx/string.h>

#include <vector>

class CCollectAsserts {
public:
    CCollectAsserts() : m_previous(wxSetAssertHandler(&Collect)) { s_current = this; }
    ~CCollectAsserts() {
        wxSetAssertHandler(m_previous);
        s_current = nullptr;
        for (const wxString& text : m_asserts) ADD_FAILURE() << text;
    }
    CCollectAsserts(const CCollectAsserts&) = delete;
    CCollectAsserts& operator=(const CCollectAsserts&) = delete;

private:
    static void Collect(const wxString&, int, const wxString&, const wxString& cond, const wxString& msg) {
        if (s_current) s_current->m_asserts.push_back(cond + ": " + msg);
    }

    inline static CCollectAsserts* s_current = nullptr;
    wxAssertHandler_t m_previous;
    std::vector<wxString> m_asserts;
};
