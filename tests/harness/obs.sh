#!/usr/bin/env bash
# Placeholder: replaced by the real harness.
exit 0
