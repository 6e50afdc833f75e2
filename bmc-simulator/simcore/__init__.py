# SPDX-License-Identifier: Apache-2.0
"""Redfish side of the BMC simulator: tree store, state, handlers and transport."""
