/*
 * Runs the service's message handling in this process for tests. SetUp loads the development key,
 * points a seeded database at a temporary directory, lets a suite adjust the options through
 * Configure, and only then builds the core. Request encodes a request message, and Answer hands
 * that text to the core and decodes the reply. Login and Table build the parameters that requests
 * carry. MakeCustomer chains these into adding a customer, confirming it straight in the database,
 * and buying credits.
 */
#pragma once

#include "protocol/csdatastring.h"
#include "protocol/cstable.h"
#include "service/servicecore.h"
#include "tests/support/testpaths.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace riz::service {

// The service's request handling in this process, without HTTP, over a database of its own.
class CoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TZKPrivateKey key;
        std::string error;
        ASSERT_TRUE(key.Load(test::SourceDir() + "/keys/dev-service.key", error)) << error;
        TServiceOptions options;
        options.DbPath = test::TempDir("riz-handler") + "/service.sqlite";
        options.Seed = true;
        // Called before the core is built, so any options a suite sets here are the ones the core
        // is built with.
        Configure(options);
        m_core = std::make_unique<TServiceCore>(options, std::move(key));
    }

    // Options beyond the defaults for the tests of a suite.
    virtual void Configure(TServiceOptions&) {}

    TCSDataString Answer(const std::string& messageText)
    {
        TCSDataString answer;
        // A reply that does not decode raises the decode's ECSError here, before any test sees a
        // message.
        answer.Decode(m_core->HandleMessage(messageText));
        return answer;
    }

    static std::string Request(const std::string& name, std::vector<TCSParam> params)
    {
        TCSDataString m;
        m.Type = "RQST";
        m.Name = name;
        m.Ver = "1.00";
        m.ProgVer = "0.97.01";
        for (auto& p : params)
            m.AddParam(std::move(p));
        // Appended after the caller's parameters; a caller passing its own "my_version" repeats
        // the name, and AddParam raises 2001.
        m.AddParam(TCSParam::Text("my_version", "0.97.01"));
        m.Encode();
        return m.Text;
    }

    static TCSTable Table(const std::vector<std::string>& columns,
                          const std::vector<std::string>& row)
    {
        TCSTable t;
        t.SetColumnCount(static_cast<std::int32_t>(columns.size()));
        for (size_t i = 0; i < columns.size(); ++i)
            t.ColumnName(static_cast<std::int32_t>(i)) = columns[i];
        t.AddRow();
        // Only the given values are set; with fewer values than columns, the remaining cells of
        // the row stay empty.
        for (size_t i = 0; i < row.size(); ++i)
            t.CurrentCell(static_cast<std::int32_t>(i)).SetString(row[i]);
        return t;
    }

    static std::vector<TCSParam> Login(const std::string& email,
                                       const std::string& password = "geheim")
    {
        return {TCSParam::Text("email_address", email), TCSParam::Text("password", password)};
    }

    // A confirmed customer with 50 free credits.
    void MakeCustomer(const std::string& email = "kunde@example.org")
    {
        auto added = Answer(
            Request("ADD_CUSTOMER",
                    {TCSParam::Table("custdata", Table({"email_address", "password", "first_name",
                                                        "last_name", "birthdate", "reseller_id"},
                                                       {email, "geheim", "K", "M", "", "0"}))}));
        ASSERT_EQ(added.GetParam("rslt").AsInt(), 0);
        // Marks the new customer confirmed directly in the database, before the purchase that
        // follows.
        m_core->WithDb([&](TServiceDb& db) {
            db.Prepare("UPDATE customers SET confirmed = 1 WHERE email = ?1").Bind(1, email).Run();
        });
        auto params = Login(email);
        params.push_back(TCSParam::Text("payment_option", "<free-50>"));
        auto bought = Answer(Request("BUY_CREDITS", std::move(params)));
        ASSERT_EQ(bought.GetParam("rslt").AsInt(), 0);
    }

    std::unique_ptr<TServiceCore> m_core;
};

} // namespace riz::service
