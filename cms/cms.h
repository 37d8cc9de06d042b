// The broker client: a small CMS-style interface over OpenWire to an ActiveMQ broker.
//
//   cms::ConnectionFactory factory("tcp://127.0.0.1:61616");
//   std::unique_ptr<cms::Connection> connection = factory.createConnection();
//   auto session = connection->createSession(cms::Session::DUPS_OK_ACKNOWLEDGE);
//   auto topic = session->createTopic("news");
//   auto consumer = session->createConsumer(topic.get());
//   consumer->setMessageListener(&listener);  // called on the session's delivery thread
//   connection->start();
//
// Threads: every public method may be called from any thread. Listeners run on the session's
// delivery thread; send callbacks and the exception listener on the connection's callback
// thread. Failures throw cms::CMSException, whose ErrorCode says what kind of failure it is.
#pragma once

#include "cms/CMSException.h"
#include "cms/Connection.h"
#include "cms/Destination.h"
#include "cms/Listeners.h"
#include "cms/Message.h"
#include "cms/Session.h"
