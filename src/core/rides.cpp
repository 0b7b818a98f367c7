// Placeholder until this part is written.
#include "core/rides.h"

const char* const kRideFileName = "Velomar.dat";
RideRecord* firstRide = nullptr;
RideRecord* lastRide = nullptr;
RideRecord* currentRide = nullptr;
RideRecord* reportFrom = nullptr;
RideRecord* reportTo = nullptr;
RideRecord* AllocateRide() { return new RideRecord{}; }
void ReleaseRide(RideRecord* r) { delete r; }
void SetRideAllocationLimit(long) {}
void EncodeRide(const RideRecord&, uint8_t*) {}
void DecodeRide(const uint8_t*, RideRecord&) {}
void LoadRides() {}
void SaveRides() {}
void NewRide() {}
void InsertRideByDate() {}
void DeleteCurrentRide() {}
void FreeAllRides() {}
