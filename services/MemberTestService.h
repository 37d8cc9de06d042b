// The member-update service of a game for tests, served with --test-services:
//   "TEST.SERVICE.MEMBER.UPDATE"
//                         merges the request's fields into the member row named
//                         by its "PLAYER_ID" (string; a field of the request
//                         replaces the row's field of that name) and replies
//                         with the whole row; without a "PLAYER_ID" it replies
//                         CODE 1, "PLAYER_ID missing".
#pragma once

class ServiceHost;

// Throws cms::CMSException when the broker refuses the listener.
void AddMemberTestService(ServiceHost& host);
