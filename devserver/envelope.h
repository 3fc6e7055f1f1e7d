/*
 * Declares builders for the JSON reply envelope and helpers that send it on an Exchange;
 * replySuccess always uses status 200.
 */
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "devserver/exchange.h"

// The reply envelope: {"success":true,"data":...} or {"success":false,"error":"..."}.
namespace devserver {

std::string successBody(const nlohmann::json& data);
std::string errorBody(const std::string& message);

void replySuccess(Exchange& ex, const nlohmann::json& data);
void replyError(Exchange& ex, int status, const std::string& message);

}  // namespace devserver
