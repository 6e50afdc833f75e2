"""Redfish side of the BMC simulator: tree store, state, handlers and transport."""
