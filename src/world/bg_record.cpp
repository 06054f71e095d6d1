/*
 * Storage for the background's shared state; the model set pointer starts null.
 */
#include "world/bg_record.h"

bg_state_record bg_state;
gma_model_set* bg_gma;
