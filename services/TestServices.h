// Services for testing the client's messaging against a real process, started
// with --test-services:
//   "TEST.SERVICE.ECHO"   replies with the request itself; "REPLY_CODE" (int)
//                         and "REPLY_REASON" (text) choose the status,
//                         "EMPTY_REPLY" (bool) sends no body, "NO_REPLY" (bool)
//                         answers nothing, "REPLY_TO" (bool) adds the text
//                         "REPLY_TOPIC", the name of the request's reply topic,
//                         "THROW" (bool) makes the handler throw (the host
//                         logs and drops the request).
//   "TEST.SERVICE.SLOW"   the same after "DELAY_MS" milliseconds (at most a
//                         minute); four listeners share the queue.
//   "TEST.SERVICE.LIST.UPDATE"
//                         applies the request's "ADD" fields (nested items)
//                         and "DEL" fields (key texts) in their order as one
//                         batch of the list "TEST.LIST.ITEMS", keyed by
//                         "ITEM_ID"; replies with "COUNT", the items held.
//   "TEST.SERVICE.QUEUE.SCRIPT"
//                         scripts the answers of a hosted game's queue
//                         "QUEUE" (text, without the prefix, such as
//                         "<game>.SERVICE.RESOURCE.DOWNLOAD_PIECE"): "CODE"
//                         (int, not 0) and "REASON" (text) answer every
//                         request with that status, "SILENT" (bool) answers
//                         none, "CLEAR" (bool) lets the service answer again.
//                         Replies CODE 0, or CODE 1 without "QUEUE".
#pragma once

class ServiceHost;

// Throws cms::CMSException when the broker refuses a listener.
void AddTestServices(ServiceHost& host);
